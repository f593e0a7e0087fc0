// The music decoder for MP3 files: decodes an MP3 file held in memory into interleaved 16-bit
// PCM for the music track, opened on the bytes, read in pieces by the streaming thread and
// rewound to loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/linux/music_decoder.h"

struct mpg123_handle_struct;

class MusicMp3 : public MusicDecoder {
public:
    MusicMp3() = default;
    ~MusicMp3() override;
    MusicMp3(const MusicMp3&) = delete;
    MusicMp3& operator=(const MusicMp3&) = delete;

    // Opens the bytes, which stay the caller's and must outlive the decoder or the next Open,
    // and reads up to the first frame's format. False, with nothing open, when they hold no
    // decodable MP3 stream.
    bool Open(const uint8_t* bytes, size_t size);
    void Close() override;
    bool IsOpen() const override { return handle_ != nullptr; }

    // Copies up to max_bytes of samples (whole sample frames) and returns how many; 0 at the
    // end of the stream, on a decoding error and when the format changes mid-stream.
    size_t Read(void* destination, size_t max_bytes) override;
    // Back to the first sample, decoded exactly as the first time; false when the bytes no
    // longer open.
    bool Rewind() override;

    int channels() const override { return channels_; }
    int sample_rate() const override { return sample_rate_; }

    // The bytes the decoder reads, with its read position.
    struct Source {
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        size_t position = 0;
    };

private:
    mpg123_handle_struct* handle_ = nullptr;
    Source source_;
    int channels_ = 0;
    int sample_rate_ = 0;
    bool ended_ = false;  // the stream ended or broke; Read answers 0 until Rewind
};
