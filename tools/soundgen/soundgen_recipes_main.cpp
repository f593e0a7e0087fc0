// soundgen-recipes RECIPE_DIR OUT_RES TRACK_DIR: renders every recipe file RECIPE_DIR/*.txt (the
// format is described in sound_recipe.cpp). Each effect "sound sfx/NAME" is written to
// OUT_RES/sfx/NAME.wav; each music track "track music/NAME" to TRACK_DIR/NAME.wav, which
// scripts/generate-sounds.sh encodes to OUT_RES/music/NAME.mp3. A line per file gives its length,
// peak and RMS level, so a recipe that came out silent or clipped shows at once.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/common/tool_files.h"
#include "tools/soundgen/sound_recipe.h"

namespace {

namespace fs = std::filesystem;

bool Write(const fs::path& path, const std::vector<int16_t>& samples, int rate) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (!tool_files::WriteReplacing(path.string(), sound_recipe::WavBytes(samples, rate))) {
        fprintf(stderr, "soundgen-recipes: cannot write %s\n", path.string().c_str());
        return false;
    }
    double sum = 0.0;
    int peak = 0;
    for (int16_t s : samples) {
        sum += double(s) * s;
        peak = std::max(peak, std::abs(int(s)));
    }
    const double rms = samples.empty() ? 0.0 : std::sqrt(sum / samples.size()) / 32767.0;
    printf("%-48s %6.2f s  peak %.3f  rms %.3f\n", path.filename().string().c_str(), double(samples.size()) / rate,
           peak / 32767.0, rms);
    return true;
}

// A name stays inside its folder: no "..", no absolute path.
bool SafeName(const std::string& name, const char* prefix) {
    return name.compare(0, strlen(prefix), prefix) == 0 && name.find("..") == std::string::npos &&
           name.size() > strlen(prefix);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: soundgen-recipes RECIPE_DIR OUT_RES TRACK_DIR\n");
        return 2;
    }
    const fs::path recipes = argv[1], out = argv[2], tracks = argv[3];
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(recipes, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path());
    }
    if (error || files.empty()) {
        fprintf(stderr, "soundgen-recipes: no recipe files in %s\n", recipes.string().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    sound_recipe::Book book;
    for (const fs::path& file : files) {
        std::string text, message;
        if (!tool_files::ReadWhole(file.string(), &text)) {
            fprintf(stderr, "soundgen-recipes: cannot read %s\n", file.string().c_str());
            return 1;
        }
        if (!sound_recipe::ReadRecipes(text, file.filename().string(), &book, &message)) {
            fprintf(stderr, "soundgen-recipes: %s\n", message.c_str());
            return 1;
        }
    }
    int written = 0;
    for (const sound_recipe::Sound& sound : book.sounds) {
        if (!SafeName(sound.name, "sfx/")) {
            fprintf(stderr, "soundgen-recipes: sound name %s is not under sfx/\n", sound.name.c_str());
            return 1;
        }
        if (!Write(out / (sound.name + ".wav"), sound_recipe::RenderSound(sound), sound.sample_rate)) return 1;
        written++;
    }
    for (const sound_recipe::Track& track : book.tracks) {
        if (!SafeName(track.name, "music/") || track.name.find('/', 6) != std::string::npos) {
            fprintf(stderr, "soundgen-recipes: track name %s is not music/NAME\n", track.name.c_str());
            return 1;
        }
        if (!Write(tracks / (track.name.substr(6) + ".wav"), sound_recipe::RenderTrack(track), track.sample_rate)) return 1;
        written++;
    }
    printf("soundgen-recipes: %d sound(s) and %d track(s)\n", static_cast<int>(book.sounds.size()),
           static_cast<int>(book.tracks.size()));
    return written > 0 ? 0 : 1;
}
