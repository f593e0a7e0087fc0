// Streams 16-bit PCM already held in memory (a WAV file's samples, read by the engine's WAV
// reader) for the music track: opened on the samples, read in pieces, rewound to loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/linux/music_decoder.h"

class MusicPcm : public MusicDecoder {
public:
    MusicPcm() = default;
    MusicPcm(const MusicPcm&) = delete;
    MusicPcm& operator=(const MusicPcm&) = delete;

    // Opens interleaved 16-bit little-endian samples, which stay the caller's and must outlive
    // the decoder or the next Open. A partial last frame is left out. False, with nothing
    // open, for other than 1 or 2 channels, a rate of 0 or less, or not one whole frame.
    bool Open(const uint8_t* samples, size_t size, int channels, int sample_rate);
    void Close() override;
    bool IsOpen() const override { return samples_ != nullptr; }

    size_t Read(void* destination, size_t max_bytes) override;
    bool Rewind() override;

    int channels() const override { return channels_; }
    int sample_rate() const override { return sample_rate_; }

private:
    const uint8_t* samples_ = nullptr;
    size_t size_ = 0;  // whole frames only
    size_t position_ = 0;
    int channels_ = 0;
    int sample_rate_ = 0;
};
