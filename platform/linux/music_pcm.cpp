#include "platform/linux/music_pcm.h"

#include <cstring>

bool MusicPcm::Open(const uint8_t* samples, size_t size, int channels, int sample_rate) {
    Close();
    if (!samples || (channels != 1 && channels != 2) || sample_rate <= 0) return false;
    const size_t frame_bytes = static_cast<size_t>(channels) * 2;
    const size_t whole = size - size % frame_bytes;
    if (whole == 0) return false;
    samples_ = samples;
    size_ = whole;
    channels_ = channels;
    sample_rate_ = sample_rate;
    return true;
}

void MusicPcm::Close() {
    samples_ = nullptr;
    size_ = 0;
    position_ = 0;
    channels_ = 0;
    sample_rate_ = 0;
}

size_t MusicPcm::Read(void* destination, size_t max_bytes) {
    if (!samples_ || position_ >= size_) return 0;
    const size_t frame_bytes = static_cast<size_t>(channels_) * 2;
    const size_t left = size_ - position_;
    size_t count = max_bytes < left ? max_bytes : left;
    count -= count % frame_bytes;
    if (count > 0) memcpy(destination, samples_ + position_, count);
    position_ += count;
    return count;
}

bool MusicPcm::Rewind() {
    if (!samples_) return false;
    position_ = 0;
    return true;
}
