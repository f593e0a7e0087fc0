// soundgen OUTPUT_DIR: writes the game's small sound effects as 16-bit PCM WAV files, each
// made from code: "beep.wav", "click.wav", "loop.wav", "wind.wav", "silence.wav", the four
// silent damage sounds "impact-*.wav", the particle tick "effect-tick.wav", the player's four
// silent dash sounds ("player-dash.wav", "dash_*.wav", kept in res/sfx/player) and
// "music_loop.wav" (the source the music track is encoded from), and the physics materials'
// "knock.wav" and "step.wav", and the beam's silent hit loop "beam-hit-loop.wav" (kept in
// res/sfx/hit_sounds). Outputs are replaced through a temporary sibling.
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

// A stereo hum that loops without a seam: whole periods of both tones fit its 0.5 s.
Pcm Loop() {
    Pcm pcm{2, 22050, {}};
    const int count = pcm.sample_rate / 2;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / pcm.sample_rate;
        pcm.samples.push_back(ToSample(0.3 * std::sin(2.0 * kPi * 110.0 * t)));
        pcm.samples.push_back(ToSample(0.3 * std::sin(2.0 * kPi * 220.0 * t)));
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

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: soundgen OUTPUT_DIR\n");
        return 2;
    }
    const std::string directory = argv[1];
    const struct {
        const char* name;
        Pcm (*make)();
    } sounds[] = {{"beep.wav", Beep}, {"click.wav", Click}, {"loop.wav", Loop}, {"music_loop.wav", MusicLoop}, {"wind.wav", Wind},
                   {"silence.wav", Silence}, {"impact-hp.wav", ImpactSilence}, {"impact-hp-hard.wav", ImpactSilence},
                   {"impact-shield.wav", ImpactSilence}, {"impact-immune.wav", ImpactSilence},
                   {"effect-tick.wav", EffectTick},
                   // Physics material contacts and footsteps.
                   {"knock.wav", Knock}, {"step.wav", Step},
                   // The player's dash sounds, silent until the game has its own.
                   {"player-dash.wav", ImpactSilence}, {"dash_no_charges.wav", ImpactSilence},
                   {"dash_available.wav", ImpactSilence}, {"dash_added.wav", ImpactSilence},
                   // The beam's looping hit sound, silent until the game has its own.
                   {"beam-hit-loop.wav", Silence}};
    for (const auto& sound : sounds) {
        const std::string path = directory + "/" + sound.name;
        if (!WriteReplacing(path, WavBytes(sound.make()))) {
            fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
