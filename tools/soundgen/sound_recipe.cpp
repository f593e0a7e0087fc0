// The recipe format, one statement per line; a word starting with "#" begins a comment, words
// are split by spaces.
//
//   sound NAME               a new effect, written to res/NAME.wav (e.g. "sound sfx/impact-hp")
//     rate HZ                22050 (default) or 44100
//     length SECONDS         the whole sound's length
//     loop                   the sound repeats: its tail wraps into its start
//     echo DELAY FEEDBACK MIX  a short echo over the whole sound (seconds, 0..1, 0..1)
//     peak LEVEL             scale the finished sound so its peak is LEVEL (0..1)
//     layer                  a new voice; the lines below up to the next "layer" set it:
//       wave sine|square|saw|triangle|white|pink|brown
//       pitch HZ [to HZ] [linear]       the pitch, swept (exponentially unless "linear")
//       vibrato HZ SEMITONES
//       env ATTACK DECAY SUSTAIN RELEASE   ADSR in seconds, SUSTAIN a level 0..1
//       decay K              an extra exp(-K t) on the envelope
//       gain LEVEL           the voice's loudness
//       at SECONDS / for SECONDS        when the voice starts and how long it lasts
//       filter low|high|band HZ [to HZ] [q Q]   a biquad, its corner swept exponentially
//       drive AMOUNT         tanh distortion
//       pulse WIDTH          the square wave's duty (0..1)
//       seed N               the voice's noise seed (default: from the sound's name)
//
//   track NAME               a music track (e.g. "track music/dungeon-theme")
//     tempo BPM / steps_per_beat N / beats_per_bar N / bars N / echo ... / peak LEVEL
//     instrument NAME        a voice template; the layer lines above set it, and also:
//       drum                 notes keep the layer's own pitch (hits are written "x")
//       glide RATIO          each note's pitch ends at RATIO times its start
//       unison COUNT CENTS   detuned copies
//     part INSTRUMENT [from BAR] [to BAR] [step N] : TOKENS
//                            one token per N grid steps, repeated from bar FROM up to bar TO:
//                            a note "A3", "F#2", "Bb4", a chord "A3+C4+E4", "x" a drum hit,
//                            "-" holds the note before, "." is a rest, "|" is ignored.
// A track loops without a seam: notes ringing past its end sound again at its start.
#include "tools/soundgen/sound_recipe.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace sound_recipe {
namespace {

constexpr double kPi = 3.14159265358979323846;

uint32_t HashName(const std::string& text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return hash ? hash : 1u;
}

bool ParseWave(const std::string& word, Wave* wave) {
    static const struct {
        const char* name;
        Wave wave;
    } kWaves[] = {{"sine", Wave::kSine},   {"square", Wave::kSquare}, {"saw", Wave::kSaw},     {"triangle", Wave::kTriangle},
                  {"white", Wave::kWhite}, {"pink", Wave::kPink},     {"brown", Wave::kBrown}};
    for (const auto& entry : kWaves) {
        if (word == entry.name) {
            *wave = entry.wave;
            return true;
        }
    }
    return false;
}

// "A4" is 440 Hz; sharps "#", flats "b".
bool NoteHz(const std::string& word, double* hz) {
    static const int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (word.size() < 2 || word[0] < 'A' || word[0] > 'G') return false;
    int semitone = kSemitones[word[0] - 'A'];
    size_t at = 1;
    if (word[at] == '#') semitone++, at++;
    else if (word[at] == 'b') semitone--, at++;
    if (at >= word.size()) return false;
    char* end = nullptr;
    const long octave = strtol(word.c_str() + at, &end, 10);
    if (*end != '\0' || octave < 0 || octave > 8) return false;
    const int midi = 12 * (static_cast<int>(octave) + 1) + semitone;
    *hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

struct Reader {
    Book* book;
    std::string where;
    std::string* error;
    Sound* sound = nullptr;
    Track* track = nullptr;
    Layer* layer = nullptr;
    Instrument* instrument = nullptr;

    bool Fail(const std::string& message) {
        *error = where + ": " + message;
        return false;
    }

    static bool Number(const std::string& word, double* value) {
        char* end = nullptr;
        *value = strtod(word.c_str(), &end);
        return !word.empty() && *end == '\0' && std::isfinite(*value);
    }

    bool Numbers(const std::vector<std::string>& words, size_t first, size_t count, double* out) {
        if (words.size() < first + count) return Fail("'" + words[0] + "' needs " + std::to_string(count) + " number(s)");
        for (size_t i = 0; i < count; ++i) {
            if (!Number(words[first + i], &out[i])) return Fail("'" + words[first + i] + "' is not a number");
        }
        return true;
    }

    bool LayerLine(const std::vector<std::string>& w) {
        const std::string& key = w[0];
        double v[4];
        if (key == "wave") {
            if (w.size() < 2 || !ParseWave(w[1], &layer->wave)) return Fail("unknown wave");
        } else if (key == "pitch") {
            if (!Numbers(w, 1, 1, v)) return false;
            layer->pitch_from = layer->pitch_to = v[0];
            for (size_t i = 2; i < w.size(); ++i) {
                if (w[i] == "to" && i + 1 < w.size()) {
                    if (!Number(w[++i], &layer->pitch_to)) return Fail("bad pitch");
                } else if (w[i] == "linear") {
                    layer->pitch_linear = true;
                } else {
                    return Fail("unknown word '" + w[i] + "' in pitch");
                }
            }
            if (layer->pitch_from <= 0.0 || layer->pitch_to <= 0.0) return Fail("a pitch must be above zero");
        } else if (key == "vibrato") {
            if (!Numbers(w, 1, 2, v)) return false;
            layer->vibrato_hz = v[0], layer->vibrato_semitones = v[1];
        } else if (key == "env") {
            if (!Numbers(w, 1, 4, v)) return false;
            layer->attack = v[0], layer->decay = v[1], layer->sustain = v[2], layer->release = v[3];
            if (v[0] < 0 || v[1] < 0 || v[3] < 0) return Fail("envelope times must not be negative");
        } else if (key == "decay") {
            if (!Numbers(w, 1, 1, &layer->exp_decay)) return false;
        } else if (key == "gain") {
            if (!Numbers(w, 1, 1, &layer->gain)) return false;
        } else if (key == "at") {
            if (!Numbers(w, 1, 1, &layer->start)) return false;
        } else if (key == "for") {
            if (!Numbers(w, 1, 1, &layer->length)) return false;
        } else if (key == "drive") {
            if (!Numbers(w, 1, 1, &layer->drive)) return false;
        } else if (key == "pulse") {
            if (!Numbers(w, 1, 1, &layer->pulse)) return false;
        } else if (key == "seed") {
            if (!Numbers(w, 1, 1, v)) return false;
            layer->seed = static_cast<uint32_t>(v[0]) | 1u;
        } else if (key == "filter") {
            if (w.size() < 3) return Fail("filter needs a type and a frequency");
            if (w[1] == "low") layer->filter = Filter::kLow;
            else if (w[1] == "high") layer->filter = Filter::kHigh;
            else if (w[1] == "band") layer->filter = Filter::kBand;
            else return Fail("unknown filter '" + w[1] + "'");
            if (!Numbers(w, 2, 1, &layer->filter_from)) return false;
            layer->filter_to = layer->filter_from;
            for (size_t i = 3; i < w.size(); ++i) {
                if (w[i] == "to" && i + 1 < w.size()) {
                    if (!Number(w[++i], &layer->filter_to)) return Fail("bad filter frequency");
                } else if (w[i] == "q" && i + 1 < w.size()) {
                    if (!Number(w[++i], &layer->q) || layer->q <= 0.0) return Fail("bad filter q");
                } else {
                    return Fail("unknown word '" + w[i] + "' in filter");
                }
            }
            if (layer->filter_from <= 0.0 || layer->filter_to <= 0.0) return Fail("a filter frequency must be above zero");
        } else {
            return Fail("unknown statement '" + key + "'");
        }
        return true;
    }

    bool Part(const std::vector<std::string>& w) {
        if (w.size() < 3) return Fail("part needs an instrument and notes");
        int index = -1;
        for (size_t i = 0; i < track->instruments.size(); ++i) {
            if (track->instruments[i].name == w[1]) index = static_cast<int>(i);
        }
        if (index < 0) return Fail("unknown instrument '" + w[1] + "'");
        double from = 0, to = track->bars, step = 1;
        size_t at = 2;
        // The settings come in pairs, a name and its number, up to the ':'.
        while (at < w.size() && w[at] != ":") {
            double* target = w[at] == "from" ? &from : w[at] == "to" ? &to : w[at] == "step" ? &step : nullptr;
            if (!target) return Fail("part needs ':' before its notes");
            if (at + 1 >= w.size() || !Number(w[at + 1], target)) return Fail("'" + w[at] + "' in a part needs a number");
            at += 2;
        }
        if (at >= w.size()) return Fail("part needs ':' before its notes");
        const int grid = static_cast<int>(step);
        if (grid < 1) return Fail("a part's step must be at least 1");
        struct Token {
            std::vector<double> hz;
            bool hold = false, rest = false;
        };
        std::vector<Token> tokens;
        for (++at; at < w.size(); ++at) {
            if (w[at] == "|") continue;
            Token token;
            if (w[at] == "-") token.hold = true;
            else if (w[at] == ".") token.rest = true;
            else if (w[at] == "x") token.hz.push_back(0.0);
            else {
                std::stringstream chord(w[at]);
                std::string name;
                while (std::getline(chord, name, '+')) {
                    double hz;
                    if (!NoteHz(name, &hz)) return Fail("bad note '" + name + "'");
                    token.hz.push_back(hz);
                }
            }
            tokens.push_back(token);
        }
        if (tokens.empty()) return Fail("part has no notes");
        const int steps_per_bar = track->steps_per_beat * track->beats_per_bar;
        const int first = static_cast<int>(from) * steps_per_bar;
        const int last = std::min(static_cast<int>(to), track->bars) * steps_per_bar;
        std::vector<size_t> open;  // the notes the last sounding token started
        size_t t = 0;
        for (int s = first; s < last; s += grid, t = (t + 1) % tokens.size()) {
            const Token& token = tokens[t];
            if (token.hold && t != 0) {
                for (size_t n : open) track->notes[n].steps += grid;
                continue;
            }
            open.clear();
            if (token.rest || token.hold) continue;
            for (double hz : token.hz) {
                open.push_back(track->notes.size());
                track->notes.push_back(Note{index, s, grid, hz});
            }
        }
        return true;
    }

    bool Line(const std::string& raw) {
        // A comment starts at a "#" that begins a word, so sharps ("C#4") stay notes.
        size_t hash = raw.find('#');
        while (hash != std::string::npos && hash > 0 && raw[hash - 1] != ' ' && raw[hash - 1] != '\t') hash = raw.find('#', hash + 1);
        const std::string text = raw.substr(0, hash);
        std::stringstream stream(text);
        std::vector<std::string> w;
        for (std::string word; stream >> word;) w.push_back(word);
        if (w.empty()) return true;
        const std::string& key = w[0];
        double v[3];
        if (key == "sound" || key == "track") {
            if (w.size() != 2) return Fail(key + " needs one name");
            layer = nullptr, instrument = nullptr, sound = nullptr, track = nullptr;
            if (key == "sound") {
                book->sounds.emplace_back();
                sound = &book->sounds.back();
                sound->name = w[1];
            } else {
                book->tracks.emplace_back();
                track = &book->tracks.back();
                track->name = w[1];
            }
            return true;
        }
        if (!sound && !track) return Fail("'" + key + "' before any sound or track");
        if (key == "layer") {
            if (!sound) return Fail("layer outside a sound");
            sound->layers.emplace_back();
            layer = &sound->layers.back();
            layer->seed = HashName(sound->name + "#" + std::to_string(sound->layers.size()));
            return true;
        }
        if (key == "instrument") {
            if (!track || w.size() != 2) return Fail("instrument needs a track and one name");
            track->instruments.emplace_back();
            instrument = &track->instruments.back();
            instrument->name = w[1];
            layer = &instrument->layer;
            layer->seed = HashName(track->name + "#" + w[1]);
            return true;
        }
        if (key == "rate") {
            if (!Numbers(w, 1, 1, v)) return false;
            if (v[0] != 22050 && v[0] != 44100) return Fail("rate is 22050 or 44100");
            (sound ? sound->sample_rate : track->sample_rate) = static_cast<int>(v[0]);
        } else if (key == "echo") {
            if (!Numbers(w, 1, 3, v)) return false;
            if (v[0] < 0 || v[1] < 0 || v[1] >= 1) return Fail("echo needs a delay >= 0 and a feedback below 1");
            if (sound) sound->echo_delay = v[0], sound->echo_feedback = v[1], sound->echo_mix = v[2];
            else track->echo_delay = v[0], track->echo_feedback = v[1], track->echo_mix = v[2];
        } else if (key == "peak") {
            if (!Numbers(w, 1, 1, v)) return false;
            (sound ? sound->peak : track->peak) = v[0];
        } else if (sound && key == "length") {
            if (!Numbers(w, 1, 1, &sound->length) || sound->length <= 0 || sound->length > 60) {
                return Fail("a sound's length is above 0 and at most 60 s");
            }
        } else if (sound && key == "loop") {
            sound->loop = true;
        } else if (track && (key == "tempo" || key == "steps_per_beat" || key == "beats_per_bar" || key == "bars")) {
            if (!Numbers(w, 1, 1, v) || v[0] < 1 || v[0] > 400) return Fail(key + " needs a number from 1 to 400");
            if (!track->notes.empty() && key != "tempo") return Fail(key + " must come before the parts");
            if (key == "tempo") track->tempo = v[0];
            else if (key == "steps_per_beat") track->steps_per_beat = static_cast<int>(v[0]);
            else if (key == "beats_per_bar") track->beats_per_bar = static_cast<int>(v[0]);
            else track->bars = static_cast<int>(v[0]);
        } else if (track && key == "part") {
            return Part(w);
        } else if (instrument && key == "drum") {
            instrument->drum = true;
        } else if (instrument && key == "glide") {
            if (!Numbers(w, 1, 1, &instrument->glide) || instrument->glide <= 0) return Fail("glide needs a ratio above 0");
        } else if (instrument && key == "unison") {
            if (!Numbers(w, 1, 2, v) || v[0] < 1 || v[0] > 8) return Fail("unison needs a count from 1 to 8 and cents");
            instrument->unison = static_cast<int>(v[0]), instrument->detune_cents = v[1];
        } else if (layer) {
            return LayerLine(w);
        } else {
            return Fail("unknown statement '" + key + "'");
        }
        return true;
    }
};

// The noise sources and their state.
struct Noise {
    uint32_t state;
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, brown = 0;
    explicit Noise(uint32_t seed) : state(seed ? seed : 1u) {}
    double White() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state >> 8) / double(1u << 23) - 1.0;
    }
    double Pink() {
        const double w = White();
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        const double out = (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362) * 0.11;
        b6 = w * 0.115926;
        return out;
    }
    double Brown() {
        brown = (brown + 0.02 * White()) / 1.02;
        return brown * 3.5;
    }
};

// A band-limited step for the saw and square edges.
double Blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void Set(Filter type, double hz, double q, int rate) {
        hz = std::min(std::max(hz, 10.0), rate * 0.45);
        const double w0 = 2.0 * kPi * hz / rate, cosw = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        if (type == Filter::kLow) b0 = (1 - cosw) / 2, b1 = 1 - cosw, b2 = (1 - cosw) / 2;
        else if (type == Filter::kHigh) b0 = (1 + cosw) / 2, b1 = -(1 + cosw), b2 = (1 + cosw) / 2;
        else b0 = alpha, b1 = 0, b2 = -alpha;
        b0 /= a0, b1 /= a0, b2 /= a0;
        a1 = -2 * cosw / a0, a2 = (1 - alpha) / a0;
    }
    double Run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

double Sweep(double from, double to, double fraction, bool linear) {
    return linear ? from + (to - from) * fraction : from * std::pow(to / from, fraction);
}

// Adds one voice into out at offset, for hold seconds of note and its release after; with wrap
// the samples past the end land at the start.
void AddLayer(const Layer& layer, double hold, double pitch_mul, double glide, int rate, std::vector<double>* out,
              size_t offset, bool wrap, uint32_t seed) {
    const double length = hold + layer.release;
    const size_t count = static_cast<size_t>(length * rate);
    Noise noise(seed);
    Biquad filter;
    const bool sweeping_filter = layer.filter_from != layer.filter_to;
    const bool sweeping_pitch = layer.pitch_from != layer.pitch_to;
    if (layer.filter != Filter::kNone) filter.Set(layer.filter, layer.filter_from, layer.q, rate);
    const double drive_norm = layer.drive > 0 ? std::tanh(1.0 + layer.drive) : 1.0;
    double phase = 0.0;
    double release_from = -1.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double fraction = length > 0 ? t / length : 0.0;
        double env;
        if (t < layer.attack) env = t / layer.attack;
        else if (t < layer.attack + layer.decay) env = 1.0 - (1.0 - layer.sustain) * (t - layer.attack) / layer.decay;
        else env = layer.sustain;
        if (t >= hold) {
            if (release_from < 0) release_from = env;
            env = layer.release > 0 ? release_from * (1.0 - (t - hold) / layer.release) : 0.0;
            env = env * env / std::max(release_from, 1e-9);
        }
        if (layer.exp_decay > 0) env *= std::exp(-layer.exp_decay * t);
        // A held pitch needs no sweep: the power of one it would take is one, for every sample.
        double hz = (sweeping_pitch ? Sweep(layer.pitch_from, layer.pitch_to, fraction, layer.pitch_linear)
                                    : layer.pitch_from) *
                    pitch_mul;
        if (glide != 1.0) hz *= std::pow(glide, fraction);
        if (layer.vibrato_hz > 0) hz *= std::pow(2.0, layer.vibrato_semitones / 12.0 * std::sin(2.0 * kPi * layer.vibrato_hz * t));
        const double dt = std::min(hz / rate, 0.5);
        double x = 0.0;
        switch (layer.wave) {
            case Wave::kSine: x = std::sin(2.0 * kPi * phase); break;
            case Wave::kSquare: {
                const double pw = std::min(std::max(layer.pulse, 0.05), 0.95);
                x = (phase < pw ? 1.0 : -1.0) + Blep(phase, dt) - Blep(std::fmod(phase + 1.0 - pw, 1.0), dt);
                break;
            }
            case Wave::kSaw: x = 2.0 * phase - 1.0 - Blep(phase, dt); break;
            case Wave::kTriangle: x = 4.0 * std::fabs(phase - 0.5) - 1.0; break;
            case Wave::kWhite: x = noise.White(); break;
            case Wave::kPink: x = noise.Pink(); break;
            case Wave::kBrown: x = noise.Brown(); break;
        }
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        if (layer.filter != Filter::kNone) {
            if (sweeping_filter && (i & 15) == 0) {
                filter.Set(layer.filter, Sweep(layer.filter_from, layer.filter_to, fraction, false), layer.q, rate);
            }
            x = filter.Run(x);
        }
        if (layer.drive > 0) x = std::tanh(x * (1.0 + layer.drive)) / drive_norm;
        size_t at = offset + i;
        if (at >= out->size()) {
            if (!wrap || out->empty()) break;
            at %= out->size();
        }
        (*out)[at] += layer.gain * env * x;
    }
}

// A feedback echo; on a loop its repeats wrap around, run twice so the start hears the end.
void Echo(std::vector<double>* buffer, double delay, double feedback, double mix, int rate, bool wrap) {
    const size_t d = static_cast<size_t>(delay * rate);
    const size_t n = buffer->size();
    if (d == 0 || d >= n || mix <= 0) return;
    std::vector<double> wet(n, 0.0);
    const int passes = wrap ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (size_t i = 0; i < n; ++i) {
            if (i < d && !wrap) continue;
            const size_t from = (i + n - d) % n;
            wet[i] = (*buffer)[from] + feedback * wet[from];
        }
    }
    for (size_t i = 0; i < n; ++i) (*buffer)[i] += mix * wet[i];
}

std::vector<int16_t> Finish(std::vector<double>* buffer, double peak, bool fade_edges, int rate) {
    double top = 0.0;
    for (double x : *buffer) top = std::max(top, std::fabs(x));
    const double scale = peak > 0 && top > 0 ? peak / top : 1.0;
    const size_t fade = fade_edges ? std::min(buffer->size() / 4, static_cast<size_t>(rate / 500)) : 0;
    std::vector<int16_t> samples(buffer->size());
    for (size_t i = 0; i < buffer->size(); ++i) {
        double x = (*buffer)[i] * scale;
        if (i < fade) x *= double(i) / fade;
        if (buffer->size() - i <= fade) x *= double(buffer->size() - i - 1) / fade;
        x = std::min(std::max(x, -1.0), 1.0);
        samples[i] = static_cast<int16_t>(std::lround(x * 32767.0));
    }
    return samples;
}

void PutLittleEndian(std::string* bytes, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

bool ReadRecipes(const std::string& text, const std::string& file_name, Book* book, std::string* error) {
    Reader reader{book, file_name, error};
    std::stringstream stream(text);
    int number = 0;
    for (std::string line; std::getline(stream, line);) {
        reader.where = file_name + ":" + std::to_string(++number);
        if (!reader.Line(line)) return false;
    }
    for (const Sound& sound : book->sounds) {
        if (sound.layers.empty()) {
            *error = file_name + ": sound " + sound.name + " has no layer";
            return false;
        }
    }
    for (const Track& track : book->tracks) {
        if (track.notes.empty()) {
            *error = file_name + ": track " + track.name + " has no notes";
            return false;
        }
    }
    return true;
}

std::vector<int16_t> RenderSound(const Sound& sound) {
    const int rate = sound.sample_rate;
    std::vector<double> buffer(static_cast<size_t>(sound.length * rate), 0.0);
    for (const Layer& layer : sound.layers) {
        const double length = layer.length > 0 ? layer.length : sound.length - layer.start;
        if (length <= 0) continue;
        const double hold = std::max(0.0, length - layer.release);
        AddLayer(layer, hold, 1.0, 1.0, rate, &buffer, static_cast<size_t>(layer.start * rate), sound.loop, layer.seed);
    }
    Echo(&buffer, sound.echo_delay, sound.echo_feedback, sound.echo_mix, rate, sound.loop);
    return Finish(&buffer, sound.peak, !sound.loop, rate);
}

std::vector<int16_t> RenderTrack(const Track& track) {
    const int rate = track.sample_rate;
    const size_t step_samples = static_cast<size_t>(std::lround(rate * 60.0 / (track.tempo * track.steps_per_beat)));
    const size_t steps = static_cast<size_t>(track.bars) * track.beats_per_bar * track.steps_per_beat;
    std::vector<double> buffer(steps * step_samples, 0.0);
    uint32_t counter = 0;
    for (const Note& note : track.notes) {
        const Instrument& instrument = track.instruments[static_cast<size_t>(note.instrument)];
        const double hold = double(note.steps * step_samples) / rate;
        for (int copy = 0; copy < instrument.unison; ++copy) {
            double cents = 0.0;
            if (instrument.unison > 1) cents = instrument.detune_cents * (2.0 * copy / (instrument.unison - 1) - 1.0);
            const double mul = (instrument.drum ? 1.0 : note.hz / instrument.layer.pitch_from) * std::pow(2.0, cents / 1200.0);
            Layer layer = instrument.layer;
            layer.gain /= instrument.unison;
            AddLayer(layer, hold, mul, instrument.glide, rate, &buffer, static_cast<size_t>(note.step) * step_samples, true,
                     instrument.layer.seed + 7919u * ++counter);
        }
    }
    Echo(&buffer, track.echo_delay, track.echo_feedback, track.echo_mix, rate, true);
    return Finish(&buffer, track.peak, false, rate);
}

std::string WavBytes(const std::vector<int16_t>& samples, int sample_rate) {
    const uint32_t data_size = static_cast<uint32_t>(samples.size() * 2);
    std::string bytes = "RIFF";
    PutLittleEndian(&bytes, 36 + data_size, 4);
    bytes += "WAVEfmt ";
    PutLittleEndian(&bytes, 16, 4);
    PutLittleEndian(&bytes, 1, 2);  // integer PCM
    PutLittleEndian(&bytes, 1, 2);  // mono
    PutLittleEndian(&bytes, static_cast<uint32_t>(sample_rate), 4);
    PutLittleEndian(&bytes, static_cast<uint32_t>(sample_rate) * 2, 4);
    PutLittleEndian(&bytes, 2, 2);
    PutLittleEndian(&bytes, 16, 2);
    bytes += "data";
    PutLittleEndian(&bytes, data_size, 4);
    for (int16_t sample : samples) PutLittleEndian(&bytes, static_cast<uint16_t>(sample), 2);
    return bytes;
}

}  // namespace sound_recipe
