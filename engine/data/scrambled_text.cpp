// Scrambling and unscrambling of database text with the tag-keyed byte shift.
#include "engine/data/scrambled_text.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/buffer.h"

const char DR_SCRAMBLED_TEXT_TAG[DR_SCRAMBLED_TAG_LENGTH + 1] = "DMSCRAMBLED_1";

namespace {

constexpr size_t kLengthOffset = 14;
constexpr size_t kChecksumOffset = 18;

// Sum of i * s[i] with s[i] as a signed byte, wrapping at 32 bits. Unsigned arithmetic
// gives the same bits as two's-complement wrap-around without overflowing an int.
uint32_t Checksum(const uint8_t* scrambled, uint32_t length) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; i++) {
        const int32_t value = static_cast<int8_t>(scrambled[i]);
        sum += i * static_cast<uint32_t>(value);
    }
    return sum;
}

uint8_t KeyByte(uint32_t i) {
    return static_cast<uint8_t>(DR_SCRAMBLED_TEXT_TAG[i % DR_SCRAMBLED_TAG_LENGTH]);
}

}  // namespace

bool IsScrambledDatabaseText(const void* data, size_t length) {
    if (!data || length < DR_SCRAMBLED_HEADER_SIZE) return false;
    // The tag's terminating zero is the 0 byte that follows it in the file.
    return memcmp(data, DR_SCRAMBLED_TEXT_TAG, DR_SCRAMBLED_TAG_LENGTH + 1) == 0;
}

uint8_t* ScrambleDatabaseText(const void* text, uint32_t length) {
    if (!text && length > 0) return nullptr;
    if (length > UINT32_MAX - DR_SCRAMBLED_HEADER_SIZE) return nullptr;
    uint8_t* image = static_cast<uint8_t*>(malloc(size_t(length) + DR_SCRAMBLED_HEADER_SIZE));
    if (!image) return nullptr;

    const uint8_t* plain = static_cast<const uint8_t*>(text);
    uint8_t* scrambled = image + DR_SCRAMBLED_HEADER_SIZE;
    for (uint32_t i = 0; i < length; i++) {
        scrambled[i] = static_cast<uint8_t>(plain[i] - i - KeyByte(i));
    }
    memcpy(image, DR_SCRAMBLED_TEXT_TAG, DR_SCRAMBLED_TAG_LENGTH + 1);
    DRI_WriteLittleEndian32(image + kLengthOffset, length);
    DRI_WriteLittleEndian32(image + kChecksumOffset, Checksum(scrambled, length));
    return image;
}

char* UnscrambleDatabaseText(const void* data, size_t length, uint32_t* out_length) {
    if (out_length) *out_length = 0;
    if (!IsScrambledDatabaseText(data, length)) return nullptr;

    const uint8_t* image = static_cast<const uint8_t*>(data);
    const uint32_t plain_length = DRI_ReadLittleEndian32(image + kLengthOffset);
    // The length field must describe exactly the bytes present, so a lying header
    // never makes the loop below read past the data.
    if (uint64_t(plain_length) + DR_SCRAMBLED_HEADER_SIZE != uint64_t(length)) return nullptr;

    const uint8_t* scrambled = image + DR_SCRAMBLED_HEADER_SIZE;
    if (Checksum(scrambled, plain_length) != DRI_ReadLittleEndian32(image + kChecksumOffset)) return nullptr;

    char* plain = static_cast<char*>(malloc(size_t(plain_length) + 1));
    if (!plain) return nullptr;
    for (uint32_t i = 0; i < plain_length; i++) {
        plain[i] = static_cast<char>(static_cast<uint8_t>(scrambled[i] + i + KeyByte(i)));
    }
    plain[plain_length] = '\0';
    if (out_length) *out_length = plain_length;
    return plain;
}
