#include "platform/linux/music_mp3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/project_resources.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Track() { return Bytes(ProjectResource("music/loop.mp3")); }

// Every sample of the stream, read in pieces of the given size.
std::vector<int16_t> DecodeAll(MusicMp3* decoder, size_t piece) {
    std::vector<int16_t> samples;
    std::vector<int16_t> buffer(piece / 2);
    size_t got;
    while ((got = decoder->Read(buffer.data(), piece)) > 0) samples.insert(samples.end(), buffer.begin(), buffer.begin() + got / 2);
    return samples;
}

TEST(MusicMp3, DecodesTheTrackWholeAndAgainAfterRewind) {
    const std::vector<uint8_t> track = Track();
    ASSERT_FALSE(track.empty());
    MusicMp3 decoder;
    ASSERT_TRUE(decoder.Open(track.data(), track.size()));
    EXPECT_EQ(decoder.channels(), 1);
    EXPECT_EQ(decoder.sample_rate(), 32000);

    const std::vector<int16_t> first = DecodeAll(&decoder, 65536);
    // Two seconds of samples, give or take the encoder's padding.
    EXPECT_GE(first.size(), 2u * 32000u);
    EXPECT_LE(first.size(), 2u * 32000u + 4096u);
    int peak = 0;
    for (int16_t sample : first) peak = std::max(peak, std::abs(int(sample)));
    EXPECT_GT(peak, 3000);
    EXPECT_EQ(decoder.Read(nullptr, 0), 0u);

    ASSERT_TRUE(decoder.Rewind());
    const std::vector<int16_t> again = DecodeAll(&decoder, 1000);
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(again, first);
}

TEST(MusicMp3, RefusesBytesThatHoldNoMp3Stream) {
    const std::vector<uint8_t> track = Track();
    ASSERT_GT(track.size(), 1000u);
    std::vector<uint8_t> noise(4096);
    uint32_t state = 12345;
    for (uint8_t& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    std::vector<uint8_t> zeros(8192, 0);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", Bytes("this is not a music file\n")},
        {"zeros", zeros},
        {"first 20 bytes", std::vector<uint8_t>(track.begin(), track.begin() + 20)},
        {"WAV", Bytes(ProjectResource("sfx/click.wav"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MusicMp3 decoder;
        EXPECT_FALSE(decoder.Open(c.bytes.data(), c.bytes.size()));
        EXPECT_FALSE(decoder.IsOpen());
        int16_t out[64];
        EXPECT_EQ(decoder.Read(out, sizeof out), 0u);
        EXPECT_FALSE(decoder.Rewind());
    }
}

// A file cut short or damaged in the middle decodes what it can and then ends.
TEST(MusicMp3, DamagedTrackEndsCleanly) {
    const std::vector<uint8_t> track = Track();
    ASSERT_GT(track.size(), 1000u);
    std::vector<uint8_t> cut(track.begin(), track.begin() + track.size() / 2);
    std::vector<uint8_t> scrambled = track;
    uint32_t state = 99;
    for (size_t i = scrambled.size() / 3; i < scrambled.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        scrambled[i] = static_cast<uint8_t>(state >> 24);
    }
    for (const std::vector<uint8_t>* bytes : {&cut, &scrambled}) {
        MusicMp3 decoder;
        ASSERT_TRUE(decoder.Open(bytes->data(), bytes->size()));
        const std::vector<int16_t> samples = DecodeAll(&decoder, 4096);
        EXPECT_GT(samples.size(), 0u);
        EXPECT_LT(samples.size(), 2u * 32000u);
        int16_t out[64];
        EXPECT_EQ(decoder.Read(out, sizeof out), 0u);
    }
}

}  // namespace
