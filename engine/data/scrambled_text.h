// Scrambled database text: a keyed byte shift with a weighted checksum that keeps saved
// database files from being readable as plain text. It hides text; it is not a cipher.
#pragma once

#include <cstddef>
#include <cstdint>

// File layout, integers little-endian:
//   0   13  the tag (DR_SCRAMBLED_TEXT_TAG, also the key of the byte shift)
//   13  1   0
//   14  4   N, the plain text length (unsigned)
//   18  4   checksum (signed): sum of i * s[i] over the scrambled bytes, s[i] as signed byte
//   22  N   scrambled bytes: s[i] = p[i] - i - tag[i mod 13] (mod 256)
// The file is exactly N + 22 bytes long.
enum {
    DR_SCRAMBLED_TAG_LENGTH = 13,
    DR_SCRAMBLED_HEADER_SIZE = 22,
};

// The 13 tag characters (with a terminating zero, which is also the byte after the tag).
extern const char DR_SCRAMBLED_TEXT_TAG[DR_SCRAMBLED_TAG_LENGTH + 1];

// True when data is at least 22 bytes long and starts with the tag and its 0 byte.
// Says nothing about the rest of the header; UnscrambleDatabaseText checks that.
bool IsScrambledDatabaseText(const void* data, size_t length);

// The scrambled file image of length bytes of plain text: length + 22 bytes from malloc,
// released by the caller with free(). Null for null text with a non-zero length, a
// length that does not fit the header, or a failed allocation.
uint8_t* ScrambleDatabaseText(const void* text, uint32_t length);

// The plain text of a scrambled file image: N bytes and a terminating zero from malloc,
// released by the caller with free(); *out_length becomes 0 first and N on success.
// Null, without a message, when the data is short, lacks the tag, its length field does
// not match the data, the checksum differs, or memory cannot be had.
char* UnscrambleDatabaseText(const void* data, size_t length, uint32_t* out_length);
