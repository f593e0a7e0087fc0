// Tests for byte buffers, formatted appends and the compressed block.
#include "engine/core/buffer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A copy in a heap block of exactly the given size, so that any read past its
// end is caught by the address sanitizer.
struct ExactBlock {
    explicit ExactBlock(const Bytes& bytes)
        : data(new uint8_t[bytes.size()]), size(static_cast<uint32_t>(bytes.size())) {
        if (!bytes.empty()) memcpy(data.get(), bytes.data(), bytes.size());
    }
    std::unique_ptr<uint8_t[]> data;
    uint32_t size;
};

Bytes RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(generator());
    return bytes;
}

Bytes TextBytes(size_t count) {
    std::string text;
    for (int i = 0; text.size() < count; ++i) {
        text += "room " + std::to_string(i % 97) + " holds " + std::to_string(i * 7 % 13) + " keys; ";
    }
    text.resize(count);
    return Bytes(text.begin(), text.end());
}

// The content of a buffer handed out with content (capacity bytes).
Bytes Content(const dr_buffer_t* buffer) {
    if (!buffer->data || buffer->capacity <= 0) return Bytes();
    return Bytes(buffer->data, buffer->data + buffer->capacity);
}

uint32_t ReadLittleEndian(const Bytes& bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

void WriteLittleEndian(Bytes* bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

Bytes Pack(const Bytes& input) {
    dr_buffer_t* buffer = DR_Compress(input.data(), static_cast<uint32_t>(input.size()));
    EXPECT_NE(buffer, nullptr);
    if (!buffer) return Bytes();
    Bytes block = Content(buffer);
    DR_ReleaseBuffer(buffer);
    return block;
}

// A block holding a stream made directly with zlib, with the given size fields.
Bytes HandMadeBlock(const Bytes& input, uint32_t stated_size) {
    uLongf packed = compressBound(static_cast<uLong>(input.size()));
    Bytes block(12 + packed);
    EXPECT_EQ(compress2(block.data() + 12, &packed, input.data(), input.size(), 9), Z_OK);
    block.resize(12 + packed);
    memcpy(block.data(), "Drbc", 4);
    WriteLittleEndian(&block, 4, stated_size);
    WriteLittleEndian(&block, 8, static_cast<uint32_t>(packed));
    return block;
}

bool DecompressGivesNull(const Bytes& block) {
    ExactBlock exact(block);
    dr_buffer_t* buffer = DR_Decompress(exact.data.get(), exact.size);
    DR_ReleaseBuffer(buffer);
    return buffer == nullptr;
}

TEST(BufferTest, CreateBufferSetsFieldsBySize) {
    struct Case {
        int32_t size;
        bool has_storage;
        int32_t capacity;
        int32_t read_position;
    };
    const Case cases[] = {
        {0, false, 0, 0}, {-1, false, 0, 0}, {INT32_MIN, false, 0, 0},
        {1, true, 1, 1},  {300, true, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        dr_buffer_t* buffer = DR_CreateBuffer(c.size);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->data != nullptr, c.has_storage);
        EXPECT_EQ(buffer->capacity, c.capacity);
        EXPECT_EQ(buffer->read_position, c.read_position);
        EXPECT_EQ(buffer->length, 0);
        EXPECT_EQ(buffer->byte_swap, 0);
        EXPECT_EQ(buffer->fixed_storage, 0);
        if (buffer->data) memset(buffer->data, 0xA5, static_cast<size_t>(buffer->capacity));
        DR_ReleaseBuffer(buffer);
    }
    DR_ReleaseBuffer(nullptr);
}

TEST(BufferTest, CompressThousandZeroBytesWritesHeaderAndRoundTrips) {
    Bytes zeros(1000, 0);
    dr_buffer_t* packed = DR_Compress(zeros.data(), 1000);
    ASSERT_NE(packed, nullptr);
    Bytes block = Content(packed);
    EXPECT_EQ(packed->length, 0);
    ASSERT_GT(block.size(), 12u);

    const uint32_t stream_size = static_cast<uint32_t>(block.size() - 12);
    const uint8_t header[12] = {'D', 'r', 'b', 'c',
                                0xE8, 0x03, 0x00, 0x00,
                                static_cast<uint8_t>(stream_size), static_cast<uint8_t>(stream_size >> 8),
                                static_cast<uint8_t>(stream_size >> 16), static_cast<uint8_t>(stream_size >> 24)};
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 12), Bytes(header, header + 12));
    // The stream is an ordinary zlib stream of the input.
    Bytes check(1000, 0xFF);
    uLongf check_size = 1000;
    EXPECT_EQ(uncompress(check.data(), &check_size, block.data() + 12, stream_size), Z_OK);
    EXPECT_EQ(check, zeros);

    EXPECT_TRUE(DR_IsCompressed(block.data(), static_cast<uint32_t>(block.size())));
    ExactBlock exact(block);
    dr_buffer_t* unpacked = DR_Decompress(exact.data.get(), exact.size);
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(unpacked->capacity, 1000);
    EXPECT_EQ(unpacked->length, 0);
    EXPECT_EQ(Content(unpacked), zeros);
    DR_ReleaseBuffer(unpacked);
    DR_ReleaseBuffer(packed);
}

TEST(BufferTest, CompressRoundTripsAndStaysWithinSizePlus524) {
    const Bytes inputs[] = {
        Bytes(1, 0x42), TextBytes(13), RandomBytes(1000, 1), RandomBytes(5000, 2),
        TextBytes(200000), Bytes(70000, 0xEE),
    };
    for (const Bytes& input : inputs) {
        SCOPED_TRACE(input.size());
        Bytes block = Pack(input);
        ASSERT_FALSE(block.empty());
        EXPECT_LE(block.size(), input.size() + 524);
        EXPECT_EQ(ReadLittleEndian(block, 4), input.size());
        EXPECT_EQ(ReadLittleEndian(block, 8), block.size() - 12);
        ExactBlock exact(block);
        dr_buffer_t* unpacked = DR_Decompress(exact.data.get(), exact.size);
        ASSERT_NE(unpacked, nullptr);
        EXPECT_EQ(Content(unpacked), input);
        DR_ReleaseBuffer(unpacked);
    }
}

TEST(BufferTest, CompressRefusesMissingEmptyAndOversizedInput) {
    uint8_t small[16] = {1, 2, 3};
    struct Case {
        const char* name;
        const void* data;
        uint32_t size;
    };
    // Oversized inputs are refused before any byte is read.
    const Case cases[] = {
        {"null data", nullptr, 10},
        {"zero size", small, 0},
        {"allocation would pass INT32_MAX", small, static_cast<uint32_t>(INT32_MAX) - 523},
        {"size above INT32_MAX", small, 0x80000000u},
        {"largest size", small, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DR_Compress(c.data, c.size), nullptr);
    }
}

TEST(BufferTest, IsCompressedChecksMagicAndStreamSize) {
    const Bytes valid = Pack(TextBytes(400));
    struct Case {
        const char* name;
        std::function<void(Bytes*)> change;
        bool expected;
    };
    const Case cases[] = {
        {"valid block", [](Bytes*) {}, true},
        {"uncompressed size not examined", [](Bytes* b) { WriteLittleEndian(b, 4, 0xFFFFFFFFu); }, true},
        {"header only", [](Bytes* b) { b->resize(12); WriteLittleEndian(b, 8, 0); }, false},
        {"stream size one less", [](Bytes* b) { WriteLittleEndian(b, 8, ReadLittleEndian(*b, 8) - 1); }, false},
        {"stream size one more", [](Bytes* b) { WriteLittleEndian(b, 8, ReadLittleEndian(*b, 8) + 1); }, false},
        {"byte after the stream", [](Bytes* b) { b->push_back(0); }, false},
        {"other magic", [](Bytes* b) { (*b)[0] = 'd'; }, false},
        {"last magic byte", [](Bytes* b) { (*b)[3] = 'C'; }, false},
        {"fewer than 12 bytes", [](Bytes* b) { b->resize(7); }, false},
        {"empty", [](Bytes* b) { b->clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes block = valid;
        c.change(&block);
        ExactBlock exact(block);
        EXPECT_EQ(DR_IsCompressed(exact.data.get(), exact.size), c.expected);
    }
    EXPECT_FALSE(DR_IsCompressed(nullptr, static_cast<uint32_t>(valid.size())));
}

TEST(BufferTest, DecompressRefusesCorruptedBlocks) {
    const Bytes input = TextBytes(3000);
    const Bytes valid = Pack(input);
    const uint32_t stream_size = ReadLittleEndian(valid, 8);
    struct Case {
        const char* name;
        std::function<void(Bytes*)> change;
    };
    const Case cases[] = {
        {"uncompressed size one larger", [](Bytes* b) { WriteLittleEndian(b, 4, 3001); }},
        {"uncompressed size one smaller", [](Bytes* b) { WriteLittleEndian(b, 4, 2999); }},
        {"uncompressed size half", [](Bytes* b) { WriteLittleEndian(b, 4, 1500); }},
        {"uncompressed size zero", [](Bytes* b) { WriteLittleEndian(b, 4, 0); }},
        {"uncompressed size INT32_MAX", [](Bytes* b) { WriteLittleEndian(b, 4, INT32_MAX); }},
        {"uncompressed size 0x80000000", [](Bytes* b) { WriteLittleEndian(b, 4, 0x80000000u); }},
        {"uncompressed size 0xFFFFFFFF", [](Bytes* b) { WriteLittleEndian(b, 4, 0xFFFFFFFFu); }},
        {"stream size past the end", [=](Bytes* b) { WriteLittleEndian(b, 8, stream_size + 1); }},
        {"stream size far past the end", [=](Bytes* b) { WriteLittleEndian(b, 8, stream_size + 100000); }},
        {"stream size 0xFFFFFFFF", [](Bytes* b) { WriteLittleEndian(b, 8, 0xFFFFFFFFu); }},
        {"stream size zero", [](Bytes* b) { WriteLittleEndian(b, 8, 0); }},
        {"other magic", [](Bytes* b) { (*b)[1] = 'R'; }},
        {"zlib header changed", [](Bytes* b) { (*b)[12] ^= 0x01; }},
        {"check value changed", [](Bytes* b) { b->back() ^= 0x80; }},
        {"stream cut, sizes kept", [](Bytes* b) { b->resize(b->size() - 5); }},
        {"stream cut, stream size fitted", [](Bytes* b) {
             b->resize(b->size() - 5);
             WriteLittleEndian(b, 8, static_cast<uint32_t>(b->size() - 12));
         }},
        {"stream replaced by zeros", [](Bytes* b) { std::fill(b->begin() + 12, b->end(), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes block = valid;
        c.change(&block);
        EXPECT_TRUE(DecompressGivesNull(block));
    }
}

// The stated size is checked against the most deflate can expand before anything is
// reserved; the most compressible real data still fits under that limit.
TEST(BufferTest, DecompressRefusesSizesNoStreamCanReachButKeepsHighlyPackedData) {
    const Bytes zeros(10000000, 0);
    const Bytes block = Pack(zeros);
    ASSERT_FALSE(block.empty());
    ExactBlock exact(block);
    dr_buffer_t* buffer = DR_Decompress(exact.data.get(), exact.size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->capacity, 10000000);
    DR_ReleaseBuffer(buffer);

    const uint32_t stream_size = ReadLittleEndian(block, 8);
    Bytes lying = block;
    WriteLittleEndian(&lying, 4, stream_size * 1032 + 1);
    EXPECT_TRUE(DecompressGivesNull(lying));
}

TEST(BufferTest, DecompressRefusesEveryTruncationAndEveryChangedStreamByte) {
    const Bytes valid = Pack(TextBytes(2000));
    for (size_t cut = 0; cut < valid.size(); ++cut) {
        SCOPED_TRACE(cut);
        Bytes block(valid.begin(), valid.begin() + cut);
        EXPECT_TRUE(DecompressGivesNull(block));
        // The same cut with the stream size made to agree with it.
        if (block.size() > 12) {
            WriteLittleEndian(&block, 8, static_cast<uint32_t>(block.size() - 12));
            EXPECT_TRUE(DecompressGivesNull(block));
        }
    }
    for (size_t position = 12; position < valid.size(); ++position) {
        SCOPED_TRACE(position);
        Bytes block = valid;
        block[position] ^= 0xFF;
        EXPECT_TRUE(DecompressGivesNull(block));
    }
}

TEST(BufferTest, DecompressOfEmptyContentMatchesStatedZeroSize) {
    // A stream of nothing stated as 0 bytes gives a buffer without storage.
    ExactBlock empty(HandMadeBlock(Bytes(), 0));
    dr_buffer_t* buffer = DR_Decompress(empty.data.get(), empty.size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->data, nullptr);
    EXPECT_EQ(buffer->capacity, 0);
    DR_ReleaseBuffer(buffer);
    // A stream of nothing stated as 5 bytes, and 5 bytes stated as nothing.
    EXPECT_TRUE(DecompressGivesNull(HandMadeBlock(Bytes(), 5)));
    EXPECT_TRUE(DecompressGivesNull(HandMadeBlock(TextBytes(5), 0)));
}

TEST(BufferTest, AppendFormatGrowsToTwiceTheNeededLength) {
    struct Step {
        const char* format;
        int argument;
        int expected_result;
        int32_t expected_length;
        int32_t expected_capacity;
    };
    struct Case {
        int32_t initial_size;
        std::vector<Step> steps;
        const char* expected_text;
    };
    const Case cases[] = {
        {0, {{"abc", 0, 3, 3, 6}, {"de", 0, 2, 5, 6}, {"%d", 12345, 5, 10, 20}}, "abcde12345"},
        {8, {{"0123456789", 0, 10, 10, 20}, {"[%03d]", 7, 5, 15, 20}}, "0123456789[007]"},
        {4, {{"ab", 0, 2, 2, 4}, {"cd", 0, 2, 4, 4}, {"e", 0, 1, 5, 10}}, "abcde"},
        {0, {{"", 0, 0, 0, 0}, {"%s", 0, 0, 0, 0}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected_text);
        dr_buffer_t* buffer = DR_CreateBuffer(c.initial_size);
        ASSERT_NE(buffer, nullptr);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.format);
            int result = strcmp(step.format, "%s") == 0 ? BufferAppendFormat(buffer, step.format, "")
                                                        : BufferAppendFormat(buffer, step.format, step.argument);
            EXPECT_EQ(result, step.expected_result);
            EXPECT_EQ(buffer->length, step.expected_length);
            EXPECT_EQ(buffer->capacity, step.expected_capacity);
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->data), buffer->length), c.expected_text);
        DR_ReleaseBuffer(buffer);
    }
}

TEST(BufferTest, AppendFormatWritesNoTerminator) {
    dr_buffer_t* buffer = DR_CreateBuffer(16);
    ASSERT_NE(buffer, nullptr);
    memset(buffer->data, 0x5A, 16);
    uint8_t* storage = buffer->data;
    EXPECT_EQ(BufferAppendFormat(buffer, "%s", "hi"), 2);
    EXPECT_EQ(buffer->data, storage);
    EXPECT_EQ(buffer->capacity, 16);
    EXPECT_EQ(buffer->data[0], 'h');
    EXPECT_EQ(buffer->data[1], 'i');
    EXPECT_EQ(buffer->data[2], 0x5A);
    DR_ReleaseBuffer(buffer);
}

TEST(BufferTest, AppendFormatTakesTextLongerThanTheStackBuffer) {
    const size_t sizes[] = {4095, 4096, 9000};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string text(size, 'q');
        text[size / 2] = 'Z';
        dr_buffer_t* buffer = DR_CreateBuffer(0);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(BufferAppendFormat(buffer, "<%s>", text.c_str()), static_cast<int>(size + 2));
        EXPECT_EQ(buffer->length, static_cast<int32_t>(size + 2));
        EXPECT_EQ(buffer->capacity, static_cast<int32_t>(2 * (size + 2)));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->data), buffer->length), "<" + text + ">");
        DR_ReleaseBuffer(buffer);
    }
}

TEST(BufferTest, AppendFormatWithFixedStorageNeverReallocates) {
    uint8_t storage[32] = {};
    dr_buffer_t buffer = {storage, 0, 4, 0, 0, 1};
    // The owner guarantees room beyond the stated capacity.
    EXPECT_EQ(BufferAppendFormat(&buffer, "%s-%d", "abc", 42), 6);
    EXPECT_EQ(BufferAppendFormat(&buffer, "!"), 1);
    EXPECT_EQ(buffer.data, storage);
    EXPECT_EQ(buffer.capacity, 4);
    EXPECT_EQ(buffer.length, 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(storage), 7), "abc-42!");
    EXPECT_EQ(storage[7], 0);
}

TEST(BufferTest, AppendFormatThatCannotGrowLeavesTheBufferAsItWas) {
    struct Case {
        const char* name;
        int32_t length;
        const char* text;
    };
    // The stated lengths are far beyond the real 8 bytes: any write would be
    // caught by the address sanitizer.
    const Case cases[] = {
        {"twice the need passes INT32_MAX", 0x40000000, "x"},
        {"need passes INT32_MAX", INT32_MAX - 2, "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dr_buffer_t* buffer = DR_CreateBuffer(8);
        ASSERT_NE(buffer, nullptr);
        memset(buffer->data, 0x11, 8);
        uint8_t* storage = buffer->data;
        buffer->length = c.length;
        EXPECT_EQ(BufferAppendFormat(buffer, "%s", c.text), -1);
        EXPECT_EQ(buffer->data, storage);
        EXPECT_EQ(buffer->length, c.length);
        EXPECT_EQ(buffer->capacity, 8);
        EXPECT_EQ(Bytes(storage, storage + 8), Bytes(8, 0x11));
        DR_ReleaseBuffer(buffer);
    }
    EXPECT_EQ(BufferAppendFormat(nullptr, "%d", 1), -1);
}

}  // namespace
