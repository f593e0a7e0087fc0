// The generated sounds are reproducible and sound: scripts/generate-sounds.sh, run with the tools
// of this build into a fresh folder, writes every effect and music track byte for byte as it is
// committed in res/; every effect is heard (not silent), none clips, and every track is a loop of
// half a minute to a minute that stays under 600 KB.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The build folder: the first folder above this test that holds the recipe tool.
fs::path BuildDirectory() {
    std::error_code error;
    fs::path at = fs::read_symlink("/proc/self/exe", error).parent_path();
    for (; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        if (fs::exists(at / "tools" / "soundgen" / "soundgen-recipes")) return at;
    }
    return fs::path();
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

uint32_t Little(const std::string& bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct Level {
    double seconds = 0, peak = 0, rms = 0;
};

// The canonical mono 16-bit WAV our tool writes.
bool ReadWav(const std::string& bytes, Level* level) {
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0) return false;
    const uint32_t rate = Little(bytes, 24, 4), size = Little(bytes, 40, 4);
    if (Little(bytes, 22, 2) != 1 || Little(bytes, 34, 2) != 16 || rate == 0 || 44 + size > bytes.size()) return false;
    double sum = 0;
    int peak = 0;
    for (uint32_t i = 0; i < size / 2; ++i) {
        const int s = static_cast<int16_t>(Little(bytes, 44 + 2 * i, 2));
        sum += double(s) * s;
        peak = std::max(peak, std::abs(s));
    }
    level->seconds = double(size / 2) / rate;
    level->peak = peak / 32767.0;
    level->rms = size ? std::sqrt(sum / (size / 2)) / 32767.0 : 0.0;
    return true;
}

TEST(GeneratedSoundsRunTest, TheScriptWritesTheCommittedSoundsAndMusic) {
    if (system("command -v lame > /dev/null 2>&1") != 0) GTEST_SKIP() << "the lame encoder is not installed";
    const fs::path build = BuildDirectory();
    ASSERT_FALSE(build.empty()) << "no soundgen-recipes in a folder above the test";
    char pattern[] = "/tmp/gloomkin-sounds-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const fs::path out = fs::path(pattern) / "res";
    const std::string command = "sh '" + std::string(GLOOMKIN_SOURCE_DIR) + "/scripts/generate-sounds.sh' '" +
                                out.string() + "' '" + build.string() + "' > '" + pattern + "/output.txt' 2>&1";
    const int status = system(command.c_str());
    const std::string output = ReadBytes(fs::path(pattern) / "output.txt");
    EXPECT_EQ(0, status) << output;

    const fs::path res = fs::path(GLOOMKIN_SOURCE_DIR) / "res";
    std::vector<std::string> differing, faulty;
    int effects = 0, tracks = 0;
    if (fs::is_directory(out)) {
        for (const auto& entry : fs::recursive_directory_iterator(out)) {
            if (!entry.is_regular_file()) continue;
            const std::string path = fs::relative(entry.path(), out).generic_string();
            const std::string bytes = ReadBytes(entry.path());
            if (!fs::exists(res / path)) differing.push_back(path + " (not in res/)");
            else if (bytes != ReadBytes(res / path)) differing.push_back(path);
            if (entry.path().extension() == ".wav") {
                effects++;
                Level level;
                if (!ReadWav(bytes, &level)) faulty.push_back(path + ": not a mono 16-bit WAV");
                else if (level.rms < 0.02) faulty.push_back(path + ": too quiet to hear, RMS " + std::to_string(level.rms));
                else if (level.peak > 0.99) faulty.push_back(path + ": clips, peak " + std::to_string(level.peak));
                else if (level.seconds > 8.0) faulty.push_back(path + ": longer than an effect");
            } else if (entry.path().extension() == ".mp3") {
                tracks++;
                // At 96 kbit/s, 12 KB a second: 30 to 50 s of music.
                const size_t size = bytes.size();
                if (size < 30 * 12000 || size > 600 * 1024) faulty.push_back(path + ": " + std::to_string(size) + " bytes");
            }
        }
    }
    std::error_code error;
    fs::remove_all(pattern, error);
    EXPECT_GE(effects, 90) << output;
    EXPECT_GE(tracks, 9) << output;
    std::string list;
    for (const std::string& path : differing) list += "\n  res/" + path;
    EXPECT_TRUE(differing.empty()) << differing.size() << " generated file(s) differ from the committed ones "
                                   << "(run scripts/generate-sounds.sh res):" << list;
    list.clear();
    for (const std::string& line : faulty) list += "\n  " + line;
    EXPECT_TRUE(faulty.empty()) << list;
}

// The names the game asks for by itself are among the generated files.
TEST(GeneratedSoundsRunTest, EveryPlaceHasItsMusic) {
    const fs::path res = fs::path(GLOOMKIN_SOURCE_DIR) / "res";
    for (const char* name : {"menu-theme", "hub-theme", "dungeon-theme", "sewers-theme", "crypts-theme", "palace-theme",
                             "boss-theme", "victory-theme", "death-theme"}) {
        EXPECT_TRUE(fs::exists(res / "music" / (std::string(name) + ".mp3"))) << name;
    }
    for (const char* biome : {"dungeon", "sewers", "crypts", "palace"}) {
        const std::string text = ReadBytes(res / "stages" / "biomes" / (std::string(biome) + ".xml"));
        EXPECT_NE(text.find("<node m=\"music/" + std::string(biome) + "-theme\"/>"), std::string::npos) << biome;
    }
}

}  // namespace
