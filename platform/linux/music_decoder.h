// What the music track streams from: a decoder handing out interleaved 16-bit PCM in pieces,
// read by the streaming thread and rewound to loop. Each kind of decoder opens its own input.
#pragma once

#include <cstddef>

class MusicDecoder {
public:
    virtual ~MusicDecoder() = default;

    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Copies up to max_bytes of samples (whole sample frames) and returns how many; 0 at the
    // end of the stream, and when nothing more can be decoded.
    virtual size_t Read(void* destination, size_t max_bytes) = 0;
    // Back to the first sample, given exactly as the first time; false when the input no
    // longer opens.
    virtual bool Rewind() = 0;

    virtual int channels() const = 0;     // 1 or 2 while open
    virtual int sample_rate() const = 0;  // samples per second while open
};
