// The compression and image libraries round-trip data in memory: zlib
// exactly, PNG exactly, JPEG within a small tolerance.
#include <gtest/gtest.h>
#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>
#include <zlib.h>
// jpeglib.h needs stdio.h's FILE and size_t first.
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// Deterministic bytes that do not compress.
Bytes Noise(size_t size, uint32_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; i++) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = (unsigned char)(seed >> 24);
    }
    return bytes;
}

// ---- zlib ----

TEST(ZlibTest, CompressUncompressRoundTrip) {
    std::string text;
    for (int i = 0; i < 2000; i++) text += "<row id=\"" + std::to_string(i % 37) + "\"/>\n";
    struct Case {
        const char* name;
        Bytes data;
        bool shrinks;
    } cases[] = {
        {"empty", Bytes(), false},
        {"one byte", Bytes(1, 'x'), false},
        {"repeated text", Bytes(text.begin(), text.end()), true},
        {"zeros", Bytes(100000, 0), true},
        {"noise", Noise(65536, 7), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uLongf packed_size = compressBound(c.data.size());
        Bytes packed(packed_size);
        ASSERT_EQ(Z_OK, compress2(packed.data(), &packed_size, c.data.data(), c.data.size(), 9));
        if (c.shrinks) {
            EXPECT_LT(packed_size * 4, c.data.size());
        }

        Bytes unpacked(c.data.size() + 1);
        uLongf unpacked_size = unpacked.size();
        ASSERT_EQ(Z_OK, uncompress(unpacked.data(), &unpacked_size, packed.data(), packed_size));
        ASSERT_EQ(c.data.size(), unpacked_size);
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), unpacked.begin()));
    }
}

TEST(ZlibTest, RefusesShortOutputAndDamagedInput) {
    Bytes data = Noise(1000, 3);
    uLongf packed_size = compressBound(data.size());
    Bytes packed(packed_size);
    ASSERT_EQ(Z_OK, compress2(packed.data(), &packed_size, data.data(), data.size(), 6));

    Bytes unpacked(data.size());
    uLongf short_size = data.size() - 1;
    EXPECT_EQ(Z_BUF_ERROR, uncompress(unpacked.data(), &short_size, packed.data(), packed_size));

    Bytes damaged(packed.begin(), packed.begin() + packed_size);
    damaged[packed_size / 2] ^= 0xff;
    damaged[packed_size - 1] ^= 0xff;  // the checksum
    uLongf size = unpacked.size();
    EXPECT_NE(Z_OK, uncompress(unpacked.data(), &size, damaged.data(), damaged.size()));

    size = unpacked.size();
    EXPECT_NE(Z_OK, uncompress(unpacked.data(), &size, packed.data(), packed_size / 2));
}

// ---- libpng ----

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    Bytes* out = (Bytes*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}

struct PngInput {
    const Bytes* bytes;
    size_t position;
};

void PngRead(png_structp png, png_bytep data, png_size_t length) {
    PngInput* in = (PngInput*)png_get_io_ptr(png);
    if (length > in->bytes->size() - in->position) png_error(png, "read past the end of the data");
    memcpy(data, in->bytes->data() + in->position, length);
    in->position += length;
}

// Errors jump back to the caller's setjmp; warnings are dropped.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngQuiet(png_structp, png_const_charp) {}

bool EncodePng(const Bytes& pixels, int width, int height, int color_type, int channels, Bytes* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngQuiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, PngWrite, PngFlush);
    png_set_IHDR(png, info, width, height, 8, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++)
        png_write_row(png, (png_bytep)&pixels[(size_t)y * width * channels]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Decodes to the stored layout; false on any error.
bool DecodePng(const Bytes& file, int* width, int* height, int* color_type, Bytes* pixels) {
    PngInput input = {&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngQuiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, PngRead);
    png_read_info(png, info);
    *width = (int)png_get_image_width(png, info);
    *height = (int)png_get_image_height(png, info);
    *color_type = png_get_color_type(png, info);
    size_t row_bytes = png_get_rowbytes(png, info);
    pixels->assign(row_bytes * *height, 0);
    for (int y = 0; y < *height; y++) png_read_row(png, &(*pixels)[row_bytes * y], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

TEST(PngTest, WriteReadRoundTripInMemory) {
    struct Case {
        const char* name;
        int width, height, color_type, channels;
    } cases[] = {
        {"rgba", 17, 9, PNG_COLOR_TYPE_RGB_ALPHA, 4},
        {"rgb", 33, 5, PNG_COLOR_TYPE_RGB, 3},
        {"gray", 8, 8, PNG_COLOR_TYPE_GRAY, 1},
        {"one pixel", 1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes pixels = Noise((size_t)c.width * c.height * c.channels, c.width);
        Bytes file;
        ASSERT_TRUE(EncodePng(pixels, c.width, c.height, c.color_type, c.channels, &file));
        ASSERT_GT(file.size(), 8u);
        EXPECT_EQ(0, png_sig_cmp(file.data(), 0, 8));

        int width = 0, height = 0, color_type = -1;
        Bytes decoded;
        ASSERT_TRUE(DecodePng(file, &width, &height, &color_type, &decoded));
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
        EXPECT_EQ(c.color_type, color_type);
        EXPECT_EQ(pixels, decoded);
    }
}

TEST(PngTest, TruncatedOrDamagedFileIsRefused) {
    Bytes pixels = Noise(16 * 16 * 4, 1);
    Bytes file;
    ASSERT_TRUE(EncodePng(pixels, 16, 16, PNG_COLOR_TYPE_RGB_ALPHA, 4, &file));
    Bytes header_only(file.begin(), file.begin() + 20);
    Bytes half(file.begin(), file.begin() + file.size() / 2);
    Bytes bad_crc = file;
    bad_crc[29] ^= 0x01;  // the header chunk's checksum
    for (const Bytes* damaged : {&header_only, &half, &bad_crc}) {
        int width, height, color_type;
        Bytes decoded;
        EXPECT_FALSE(DecodePng(*damaged, &width, &height, &color_type, &decoded));
    }
}

// ---- libjpeg ----

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void JpegFail(j_common_ptr info) { longjmp(((JpegError*)info->err)->jump, 1); }

void JpegQuiet(j_common_ptr, int) {}

bool EncodeJpeg(const Bytes& rgb, int width, int height, int quality, Bytes* out) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    unsigned char* volatile buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, (unsigned char**)&buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = (JSAMPROW)&rgb[(size_t)info.next_scanline * width * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    out->assign(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return true;
}

bool DecodeJpeg(const Bytes& file, int* width, int* height, Bytes* rgb) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegQuiet;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *width = info.output_width;
    *height = info.output_height;
    rgb->assign((size_t)info.output_width * info.output_height * 3, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = (JSAMPROW)&(*rgb)[(size_t)info.output_scanline * info.output_width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// A smooth picture: gradients a lossy codec keeps well.
Bytes Gradient(int width, int height) {
    Bytes rgb((size_t)width * height * 3);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            unsigned char* p = &rgb[((size_t)y * width + x) * 3];
            p[0] = (unsigned char)(x * 255 / (width - 1));
            p[1] = (unsigned char)(y * 255 / (height - 1));
            p[2] = (unsigned char)((x + y) * 255 / (width + height - 2));
        }
    }
    return rgb;
}

TEST(JpegTest, EncodeDecodeRoundTripWithinTolerance) {
    struct Case {
        int width, height, quality, max_difference;
        double max_mean_difference;
    } cases[] = {
        {64, 48, 95, 8, 1.0},
        {64, 48, 75, 14, 2.0},
        {17, 13, 90, 16, 2.5},  // steep gradients, sizes that are not whole blocks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " q" +
                     std::to_string(c.quality));
        Bytes rgb = Gradient(c.width, c.height);
        Bytes file;
        ASSERT_TRUE(EncodeJpeg(rgb, c.width, c.height, c.quality, &file));
        ASSERT_GT(file.size(), 2u);
        EXPECT_EQ(0xff, file[0]);
        EXPECT_EQ(0xd8, file[1]);

        int width = 0, height = 0;
        Bytes decoded;
        ASSERT_TRUE(DecodeJpeg(file, &width, &height, &decoded));
        ASSERT_EQ(c.width, width);
        ASSERT_EQ(c.height, height);
        ASSERT_EQ(rgb.size(), decoded.size());
        int worst = 0;
        double total = 0;
        for (size_t i = 0; i < rgb.size(); i++) {
            int difference = std::abs((int)rgb[i] - (int)decoded[i]);
            worst = std::max(worst, difference);
            total += difference;
        }
        EXPECT_LE(worst, c.max_difference);
        EXPECT_LE(total / rgb.size(), c.max_mean_difference);
    }
}

TEST(JpegTest, DamagedFileIsRefused) {
    Bytes rgb = Gradient(32, 32);
    Bytes file;
    ASSERT_TRUE(EncodeJpeg(rgb, 32, 32, 90, &file));
    Bytes not_jpeg = Noise(200, 9);
    Bytes header_only(file.begin(), file.begin() + 4);
    for (const Bytes* damaged : {&not_jpeg, &header_only}) {
        int width, height;
        Bytes decoded;
        EXPECT_FALSE(DecodeJpeg(*damaged, &width, &height, &decoded));
    }
}

}  // namespace
