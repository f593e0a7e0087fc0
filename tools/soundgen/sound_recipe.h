// The sound recipes: a small line format that describes the game's effects (layers of
// oscillators and noise under envelopes, filters, sweeps and echo) and its music tracks (a
// step sequencer playing instruments made of the same layers), and their rendering to 16-bit
// mono PCM. Rendering is deterministic: every noise comes from a seeded generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sound_recipe {

enum class Wave { kSine, kSquare, kSaw, kTriangle, kWhite, kPink, kBrown };
enum class Filter { kNone, kLow, kHigh, kBand };

// One voice: a wave with its pitch sweep, envelope, filter sweep and drive.
struct Layer {
    Wave wave = Wave::kSine;
    double pitch_from = 440.0, pitch_to = 440.0;
    bool pitch_linear = false;
    double vibrato_hz = 0.0, vibrato_semitones = 0.0;
    double attack = 0.005, decay = 0.1, sustain = 1.0, release = 0.05;
    double exp_decay = 0.0;  // an extra exp(-k t) on the envelope: struck, ringing sounds
    double gain = 0.5;
    double start = 0.0;    // seconds after the sound's start
    double length = -1.0;  // seconds; below zero: to the sound's end
    Filter filter = Filter::kNone;
    double filter_from = 1000.0, filter_to = 1000.0, q = 0.707;
    double drive = 0.0;  // tanh distortion, 0 for none
    double pulse = 0.5;  // square wave duty
    uint32_t seed = 1;
};

// A sound effect: layers summed, then an echo, a peak limit and edge fades.
struct Sound {
    std::string name;  // the output path under res without ".wav", e.g. "sfx/impact-hp"
    int sample_rate = 22050;
    double length = 0.5;
    bool loop = false;  // the tail wraps into the start, no edge fades
    double echo_delay = 0.0, echo_feedback = 0.0, echo_mix = 0.0;
    double peak = 0.0;  // when above zero, the sound is scaled so its peak is this
    std::vector<Layer> layers;
};

// A music track's instrument and the notes it plays.
struct Instrument {
    std::string name;
    Layer layer;
    bool drum = false;     // notes keep the layer's own pitch sweep
    double glide = 1.0;    // pitch_to / pitch_from of each note (a drum's fall, a bend)
    int unison = 1;        // detuned copies for width
    double detune_cents = 0.0;
};
struct Note {
    int instrument;
    int step;
    int steps;
    double hz;
};
struct Track {
    std::string name;  // e.g. "music/dungeon-theme"; written as a WAV, encoded by the script
    int sample_rate = 44100;
    double tempo = 100.0;
    int steps_per_beat = 4;
    int beats_per_bar = 4;
    int bars = 16;
    double echo_delay = 0.0, echo_feedback = 0.0, echo_mix = 0.0;
    double peak = 0.8;
    std::vector<Instrument> instruments;
    std::vector<Note> notes;
};

struct Book {
    std::vector<Sound> sounds;
    std::vector<Track> tracks;
};

// Reads one recipe file's text into the book; false with a message naming the line on bad input.
bool ReadRecipes(const std::string& text, const std::string& file_name, Book* book, std::string* error);

std::vector<int16_t> RenderSound(const Sound& sound);
std::vector<int16_t> RenderTrack(const Track& track);

// The canonical 44-byte header and the samples, mono.
std::string WavBytes(const std::vector<int16_t>& samples, int sample_rate);

}  // namespace sound_recipe
