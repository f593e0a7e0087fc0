// The recipe format read and rendered: bad lines named with their file and line, loops that
// join without a seam, tracks as long as their bars, and the same bytes on every render.
#include "tools/soundgen/sound_recipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using sound_recipe::Book;

Book Read(const std::string& text) {
    Book book;
    std::string error;
    EXPECT_TRUE(sound_recipe::ReadRecipes(text, "test.txt", &book, &error)) << error;
    return book;
}

double Rms(const std::vector<int16_t>& samples, size_t from, size_t count) {
    double sum = 0.0;
    for (size_t i = from; i < from + count && i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / count) / 32767.0;
}

TEST(SoundRecipeTest, BadLinesAreNamedWithTheirFileAndLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"layer\n", "test.txt:1: 'layer' before any sound or track"},
        {"sound sfx/a\nlayer\n  wave hum\n", "test.txt:3: unknown wave"},
        {"sound sfx/a\nlayer\n  pitch 0\n", "test.txt:3: a pitch must be above zero"},
        {"sound sfx/a\nlength 100\n", "test.txt:2: a sound's length is above 0 and at most 60 s"},
        {"sound sfx/a\nlayer\n  env 0.1 0.2\n", "test.txt:3: 'env' needs 4 number(s)"},
        {"sound sfx/a\nlayer\n  filter notch 300\n", "test.txt:3: unknown filter 'notch'"},
        {"sound sfx/a\nlayer\n  gain loud\n", "test.txt:3: 'loud' is not a number"},
        {"sound sfx/a\nlength 0.1\n", "test.txt: sound sfx/a has no layer"},
        {"track music/a\ninstrument lead\npart bass : A3\n", "test.txt:3: unknown instrument 'bass'"},
        {"track music/a\ninstrument lead\npart lead : H3\n", "test.txt:3: bad note 'H3'"},
        {"track music/a\ninstrument lead\npart lead A3\n", "test.txt:3: part needs ':' before its notes"},
        {"track music/a\ninstrument lead\npart lead from : A3\n", "test.txt:3: 'from' in a part needs a number"},
    };
    for (const auto& c : cases) {
        Book book;
        std::string error;
        EXPECT_FALSE(sound_recipe::ReadRecipes(c.text, "test.txt", &book, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

TEST(SoundRecipeTest, ASharpIsANoteAndAHashBeginningAWordIsAComment) {
    const Book book = Read(
        "# a comment line\n"
        "track music/a   # the name\n"
        "bars 1\n"
        "instrument lead\n"
        "  pitch 440\n"
        "part lead step 8 : C#4 A4\n");
    ASSERT_EQ(book.tracks.size(), 1u);
    ASSERT_EQ(book.tracks[0].notes.size(), 2u);
    EXPECT_NEAR(book.tracks[0].notes[0].hz, 277.18, 0.01);
    EXPECT_NEAR(book.tracks[0].notes[1].hz, 440.0, 0.01);
    EXPECT_EQ(book.tracks[0].notes[1].step, 8);
}

TEST(SoundRecipeTest, HeldNotesGrowAndPartsRepeatOverTheirBars) {
    const Book book = Read(
        "track music/a\nsteps_per_beat 2\nbars 4\ninstrument lead\n"
        "part lead from 1 to 3 step 2 : A3 - . C4\n");
    const auto& notes = book.tracks[0].notes;
    // Bars 1 and 2 hold 8 steps each: the four tokens twice, "A3" held over two of them.
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].step, 8);
    EXPECT_EQ(notes[0].steps, 4);
    EXPECT_EQ(notes[1].step, 14);
    EXPECT_EQ(notes[1].steps, 2);
    EXPECT_EQ(notes[2].step, 16);
    EXPECT_EQ(notes[3].step, 22);
}

TEST(SoundRecipeTest, ALoopJoinsItsEndToItsStartAndAOneShotFadesOut) {
    const char* noise =
        "rate 22050\nlength 1\npeak 0.5\nlayer\n  wave pink\n  filter band 600 q 2\n  env 0 0 1 0\n";
    const Book book = Read(std::string("sound sfx/loop\nloop\n") + noise + "sound sfx/once\n" + noise);
    const std::vector<int16_t> loop = sound_recipe::RenderSound(book.sounds[0]);
    const std::vector<int16_t> once = sound_recipe::RenderSound(book.sounds[1]);
    ASSERT_EQ(loop.size(), 22050u);
    // The loop is as loud across its seam as inside; the one-shot ends in silence.
    const double inside = Rms(loop, 11000, 200);
    EXPECT_GT(inside, 0.05);
    EXPECT_GT(Rms(loop, loop.size() - 100, 100), inside * 0.4);
    EXPECT_GT(Rms(loop, 0, 100), inside * 0.4);
    EXPECT_EQ(once.back(), 0);
    EXPECT_EQ(once.front(), 0);
}

TEST(SoundRecipeTest, ATrackLastsItsBarsAndRendersTheSameBytesTwice) {
    const Book book = Read(
        "track music/a\ntempo 120\nsteps_per_beat 2\nbars 2\nrate 22050\n"
        "instrument kick\n  drum\n  wave sine\n  pitch 110 to 40\n  env 0.002 0.2 0 0.05\n"
        "instrument hat\n  drum\n  wave white\n  filter high 7000\n  env 0.001 0.03 0 0.01\n"
        "part kick : x . . . x . . .\npart hat : . x . x . x . x\n");
    const std::vector<int16_t> first = sound_recipe::RenderTrack(book.tracks[0]);
    // Two bars of four beats at 120 beats a minute: four seconds.
    EXPECT_NEAR(double(first.size()), 22050.0 * 4.0, 22050.0 * 4.0 * 0.001);
    EXPECT_EQ(sound_recipe::WavBytes(first, 22050), sound_recipe::WavBytes(sound_recipe::RenderTrack(book.tracks[0]), 22050));
    int peak = 0;
    for (int16_t s : first) peak = std::max(peak, std::abs(int(s)));
    EXPECT_NEAR(peak / 32767.0, 0.8, 0.01);
}

}  // namespace
