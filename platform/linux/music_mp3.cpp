#include "platform/linux/music_mp3.h"

#include <mpg123.h>

#include <cstring>
#include <mutex>

namespace {

// The library's one-time set-up, done before the first decoder is made.
bool InitLibrary() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    return ready;
}

mpg123_ssize_t ReadSource(void* handle, void* destination, size_t count) {
    MusicMp3::Source* source = static_cast<MusicMp3::Source*>(handle);
    const size_t left = source->size - source->position;
    const size_t n = count < left ? count : left;
    if (n > 0) memcpy(destination, source->bytes + source->position, n);
    source->position += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t SeekSource(void* handle, off_t offset, int whence) {
    MusicMp3::Source* source = static_cast<MusicMp3::Source*>(handle);
    off_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<off_t>(source->position);
    else if (whence == SEEK_END) base = static_cast<off_t>(source->size);
    else if (whence != SEEK_SET) return -1;
    // Positions outside the bytes are refused rather than clamped.
    if (offset < -base || offset > static_cast<off_t>(source->size) - base) return -1;
    source->position = static_cast<size_t>(base + offset);
    return static_cast<off_t>(source->position);
}

}  // namespace

MusicMp3::~MusicMp3() { Close(); }

bool MusicMp3::Open(const uint8_t* bytes, size_t size) {
    Close();
    if (!bytes || size == 0 || !InitLibrary()) return false;
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) return false;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Always 16-bit signed samples, at whatever rate and channel count the file has.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; ++i) {
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    source_ = Source{bytes, size, 0};
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_replace_reader_handle(handle, ReadSource, SeekSource, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle, &source_) != MPG123_OK ||
        mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK ||
        encoding != MPG123_ENC_SIGNED_16 || (channels != 1 && channels != 2) || rate <= 0) {
        mpg123_close(handle);
        mpg123_delete(handle);
        source_ = Source{};
        return false;
    }
    handle_ = handle;
    channels_ = channels;
    sample_rate_ = static_cast<int>(rate);
    ended_ = false;
    return true;
}

void MusicMp3::Close() {
    if (handle_) {
        mpg123_close(handle_);
        mpg123_delete(handle_);
        handle_ = nullptr;
    }
    source_ = Source{};
    channels_ = 0;
    sample_rate_ = 0;
    ended_ = false;
}

size_t MusicMp3::Read(void* destination, size_t max_bytes) {
    if (!handle_ || ended_) return 0;
    const size_t frame_bytes = static_cast<size_t>(channels_) * 2;
    max_bytes -= max_bytes % frame_bytes;
    unsigned char* out = static_cast<unsigned char*>(destination);
    size_t total = 0;
    while (total < max_bytes) {
        size_t done = 0;
        const int result = mpg123_read(handle_, out + total, max_bytes - total, &done);
        total += done;
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle_, &rate, &channels, &encoding);
            // Samples of another format cannot join this stream: it ends here.
            if (rate != sample_rate_ || channels != channels_ || encoding != MPG123_ENC_SIGNED_16) {
                ended_ = true;
                break;
            }
            continue;
        }
        if (result != MPG123_OK) {
            ended_ = true;  // MPG123_DONE, or an error the decoder cannot get past
            break;
        }
        if (done == 0) {
            ended_ = true;
            break;
        }
    }
    return total - total % frame_bytes;
}

bool MusicMp3::Rewind() {
    if (!handle_) return false;
    // Opened afresh rather than sought: a seek keeps the decoder's filter history, so the
    // first samples would differ from the first pass.
    const Source source = source_;
    return Open(source.bytes, source.size);
}
