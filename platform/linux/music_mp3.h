// Decodes an MP3 file held in memory into interleaved 16-bit PCM for the music track: opened
// on the bytes, read in pieces by the streaming thread, rewound to loop.
#pragma once

#include <cstddef>
#include <cstdint>

struct mpg123_handle_struct;

class MusicMp3 {
public:
    MusicMp3() = default;
    ~MusicMp3();
    MusicMp3(const MusicMp3&) = delete;
    MusicMp3& operator=(const MusicMp3&) = delete;

    // Opens the bytes, which stay the caller's and must outlive the decoder or the next Open,
    // and reads up to the first frame's format. False, with nothing open, when they hold no
    // decodable MP3 stream.
    bool Open(const uint8_t* bytes, size_t size);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    // Copies up to max_bytes of samples (whole sample frames) and returns how many; 0 at the
    // end of the stream, on a decoding error and when the format changes mid-stream.
    size_t Read(void* destination, size_t max_bytes);
    // Back to the first sample, decoded exactly as the first time; false when the bytes no
    // longer open.
    bool Rewind();

    int channels() const { return channels_; }        // 1 or 2
    int sample_rate() const { return sample_rate_; }  // samples per second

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
