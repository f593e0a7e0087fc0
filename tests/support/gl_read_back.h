// The bound framebuffer read back as the tests look at it: rows from the top of the picture
// down (GL hands them from the bottom up), four bytes a pixel.
#pragma once

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace test_support {

inline std::vector<unsigned char> ReadPixelsTopDown(int width, int height) {
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> bottom_up(row * static_cast<size_t>(height), 7);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    std::vector<unsigned char> top_down(bottom_up.size());
    for (int y = 0; y < height; y++) memcpy(&top_down[y * row], &bottom_up[(height - 1 - y) * row], row);
    return top_down;
}

}  // namespace test_support
