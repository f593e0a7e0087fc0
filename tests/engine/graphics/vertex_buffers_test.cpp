// Vertex and index buffers on a headless context: sizes and the byte count, drawing with read
// back pixels, locking on the main thread and on workers, the frame's queues, frees that wait
// for an unlock, and buffers that draw again after the renderer restarts.
#include "engine/graphics/renderer/vertex_buffers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/frame_steps.h"
#include "engine/core/threading.h"
#include "engine/graphics/graphics_table.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/test_engine.h"

namespace {

const int kSize = 32;
const uint32_t kRed = 0xFFFF0000u;    // alpha, red, green, blue
const uint32_t kGreen = 0xFF00FF00u;
const int32_t kFormat = 7;            // POSITION, COLOR, TEXTURE_COORDINATE_0: the batch vertex


TEST(VertexSize, ByFormat) {
    struct Case {
        int32_t format;
        int32_t bytes;
    } cases[] = {
        {1, 12}, {7, 24}, {15, 36}, {47, 48}, {111, 60}, {385, 32}, {399, 56}, {495, 80},
        {3, 24},                  // position and colour: 16 bytes of attributes, 24 a vertex
        {1 | 8 | 16 | 32, 44},    // larger than 24: the attributes fit
    };
    for (const Case& c : cases) EXPECT_EQ(c.bytes, DRI_GetVertexSize(c.format)) << c.format;
}

// The corners of a rectangle in top-left pixels, at the depth that maps one-to-one.
std::vector<dr_batch_vertex_t> Rectangle(float x0, float y0, float x1, float y1, uint32_t color) {
    const float z = DRI_GetRendererObjects().renderer->depth_d;
    return {{x0, y0, z, color, 0, 0}, {x1, y0, z, color, 1, 0}, {x0, y1, z, color, 0, 1}, {x1, y1, z, color, 1, 1}};
}
const std::vector<uint16_t> kRectangleIndices = {0, 1, 2, 1, 3, 2};

class VertexBuffersTest : public test_support::RendererStartTest<kSize, kSize> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        DRI_FillBufferSlots(graphics_);
        ASSERT_TRUE(StartFrame());
    }

    bool StartFrame() {
        if (!DRI_RendererOperations->Start()) return false;
        DRI_RendererOperations->BeginFrame();
        graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
        return true;
    }
    // The pixel at top-left coordinates as alpha, red, green, blue.
    static uint32_t Pixel(int x, int y) {
        unsigned char p[4] = {};
        glReadPixels(x, kSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    dr_vertex_buffer_t* RectangleBuffer(float x0, float y0, float x1, float y1, uint32_t color) {
        const std::vector<dr_batch_vertex_t> corners = Rectangle(x0, y0, x1, y1, color);
        return graphics_->DR_Graphics_CreateVertexBuffer(kFormat, corners.data(), 4, 0);
    }
    dr_index_buffer_t* RectangleIndices() {
        return graphics_->DR_Graphics_CreateIndexBuffer(kRectangleIndices.data(), 6, 0);
    }
};

// Waits, within 10 s, for a flag a worker sets.
bool WaitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 10000 && !flag; i++) DR_Threading_Sleep(1);
    return flag;
}

// Runs work on a named engine thread and waits for it.
template <typename Work>
bool OnWorker(const char* name, Work work) {
    struct Job {
        Work work;
        std::atomic<bool> done{false};
    } job{work};
    auto run = [](void* data) {
        Job* j = static_cast<Job*>(data);
        j->work();
        j->done = true;
    };
    if (!DR_Threading_CreateThread(name, run, &job, 0)) return false;
    return WaitFor(job.done);
}

TEST_F(VertexBuffersTest, CreatingAndFreeingMovesTheByteCount) {
    struct Case {
        bool vertices;
        int32_t format;
        int count;
        int64_t bytes;
    } cases[] = {
        {true, 15, 100, 3600},
        {true, 1, 10, 120},
        {true, 3, 10, 240},
        {false, 0, 50, 100},
    };
    for (const Case& c : cases) {
        const int64_t before = DRI_GetBufferBytes();
        std::vector<uint8_t> data((size_t)c.count * 80, 0);
        if (c.vertices) {
            dr_vertex_buffer_t* b = graphics_->DR_Graphics_CreateVertexBuffer(c.format, data.data(), c.count, 0);
            ASSERT_NE(nullptr, b);
            EXPECT_NE(nullptr, b->storage);
            EXPECT_EQ(before + c.bytes, DRI_GetBufferBytes()) << c.format;
            graphics_->DR_Graphics_FreeVertexBuffer(b);
        } else {
            dr_index_buffer_t* b = graphics_->DR_Graphics_CreateIndexBuffer((const uint16_t*)data.data(), c.count, 0);
            ASSERT_NE(nullptr, b);
            EXPECT_EQ(before + c.bytes, DRI_GetBufferBytes());
            graphics_->DR_Graphics_FreeIndexBuffer(b);
        }
        EXPECT_EQ(before, DRI_GetBufferBytes());
    }
    // Counts whose bytes cannot be a buffer are refused.
    EXPECT_EQ(nullptr, graphics_->DR_Graphics_CreateVertexBuffer(15, nullptr, 0, 0));
    EXPECT_EQ(nullptr, graphics_->DR_Graphics_CreateVertexBuffer(15, nullptr, -4, 0));
    EXPECT_EQ(nullptr, graphics_->DR_Graphics_CreateIndexBuffer(nullptr, 0x7FFFFFFF, 0));
}

TEST_F(VertexBuffersTest, DrawVertexBufferCountDrawsWholeTrianglesOfItsCount) {
    // Three triangles, each over its own 8-pixel column.
    const float z = DRI_GetRendererObjects().renderer->depth_d;
    std::vector<dr_batch_vertex_t> corners;
    std::vector<uint16_t> indices;
    for (int t = 0; t < 3; t++) {
        const float x = 2.0f + 10.0f * t;
        for (const dr_batch_vertex_t& v : {dr_batch_vertex_t{x, 2, z, kRed, 0, 0}, dr_batch_vertex_t{x + 8, 2, z, kRed, 0, 0},
                                           dr_batch_vertex_t{x, 10, z, kRed, 0, 0}}) {
            indices.push_back((uint16_t)corners.size());
            corners.push_back(v);
        }
    }
    dr_vertex_buffer_t* vertices = graphics_->DR_Graphics_CreateVertexBuffer(kFormat, corners.data(), 9, 0);
    dr_index_buffer_t* index_buffer = graphics_->DR_Graphics_CreateIndexBuffer(indices.data(), 9, 0);
    struct Case {
        int count;
        bool drawn[3];
    } cases[] = {
        {2, {false, false, false}}, {3, {true, false, false}}, {7, {true, true, false}},
        {9, {true, true, true}},    {100, {true, true, true}}, {-3, {false, false, false}},
    };
    for (const Case& c : cases) {
        graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
        graphics_->DR_Graphics_DrawVertexBufferCount(vertices, index_buffer, 0, &c.count);
        for (int t = 0; t < 3; t++)
            EXPECT_EQ(c.drawn[t] ? kRed : 0xFF000000u, Pixel(4 + 10 * t, 4)) << "count " << c.count << " triangle " << t;
    }
    graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
    graphics_->DR_Graphics_DrawVertexBuffer(vertices, index_buffer);
    graphics_->DR_Graphics_DrawVertexBuffer(vertices, nullptr);
    graphics_->DR_Graphics_DrawVertexBuffer(nullptr, index_buffer);
    EXPECT_EQ(kRed, Pixel(24, 4));
    graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
    graphics_->DR_Graphics_DrawVertexBufferEx(vertices, index_buffer, 2);
    EXPECT_EQ(kRed, Pixel(14, 4));
    graphics_->DR_Graphics_FreeVertexBuffer(vertices);
    graphics_->DR_Graphics_FreeIndexBuffer(index_buffer);
}

TEST_F(VertexBuffersTest, LockWriteAndUnlockOnTheMainThread) {
    const int64_t before = DRI_GetBufferBytes();
    dr_vertex_buffer_t* vertices = graphics_->DR_Graphics_CreateVertexBuffer(kFormat, nullptr, 4, 0);
    ASSERT_NE(nullptr, vertices);
    EXPECT_EQ(nullptr, vertices->storage);
    EXPECT_EQ(before, DRI_GetBufferBytes());
    ASSERT_TRUE(graphics_->DR_Graphics_LockVertexBuffer(vertices));
    ASSERT_NE(nullptr, vertices->storage);
    ASSERT_NE(nullptr, vertices->data);
    EXPECT_EQ(DRI_BUFFER_LOCKED, vertices->flags);
    const std::vector<dr_batch_vertex_t> corners = Rectangle(4, 4, 12, 12, kGreen);
    memcpy(vertices->data, corners.data(), sizeof(dr_batch_vertex_t) * 4);
    graphics_->DR_Graphics_UnlockVertexBuffer(vertices);
    EXPECT_EQ(nullptr, vertices->data);
    EXPECT_EQ(0, vertices->flags);

    dr_index_buffer_t* indices = graphics_->DR_Graphics_CreateIndexBuffer(nullptr, 6, 0);
    ASSERT_TRUE(graphics_->DR_Graphics_LockIndexBuffer(indices));
    memcpy(indices->data, kRectangleIndices.data(), 12);
    graphics_->DR_Graphics_UnlockIndexBuffer(indices);
    graphics_->DR_Graphics_DrawVertexBuffer(vertices, indices);
    EXPECT_EQ(kGreen, Pixel(8, 8));
    EXPECT_EQ(0xFF000000u, Pixel(20, 20));
    EXPECT_EQ(before + 96 + 12, DRI_GetBufferBytes());

    // Null handles: the lock fails, the rest does nothing.
    EXPECT_FALSE(graphics_->DR_Graphics_LockVertexBuffer(nullptr));
    EXPECT_FALSE(graphics_->DR_Graphics_LockIndexBuffer(nullptr));
    graphics_->DR_Graphics_UnlockVertexBuffer(nullptr);
    graphics_->DR_Graphics_UnlockIndexBuffer(nullptr);
    graphics_->DR_Graphics_FreeVertexBuffer(nullptr);
    graphics_->DR_Graphics_FreeIndexBuffer(nullptr);
    graphics_->DR_Graphics_FreeVertexBuffer(vertices);
    graphics_->DR_Graphics_FreeIndexBuffer(indices);
    EXPECT_EQ(before, DRI_GetBufferBytes());
}

TEST_F(VertexBuffersTest, AWorkerFillsABufferThatDrawsAfterTheFrameTakesItsQueue) {
    dr_vertex_buffer_t* vertices = nullptr;
    dr_index_buffer_t* indices = nullptr;
    const std::vector<dr_batch_vertex_t> corners = Rectangle(4, 4, 12, 12, kRed);
    dr_graphics_api_t* graphics = graphics_;
    ASSERT_TRUE(OnWorker("buffer loader", [&] {
        vertices = graphics->DR_Graphics_CreateVertexBuffer(kFormat, nullptr, 4, 0);
        // Written twice before a frame: queued once.
        for (int pass = 0; pass < 2; pass++) {
            if (!graphics->DR_Graphics_LockVertexBuffer(vertices)) return;
            memcpy(vertices->data, corners.data(), sizeof(dr_batch_vertex_t) * 4);
            graphics->DR_Graphics_UnlockVertexBuffer(vertices);
        }
        indices = graphics->DR_Graphics_CreateIndexBuffer(nullptr, 6, 0);
        if (!graphics->DR_Graphics_LockIndexBuffer(indices)) return;
        memcpy(indices->data, kRectangleIndices.data(), 12);
        graphics->DR_Graphics_UnlockIndexBuffer(indices);
    }));
    ASSERT_NE(nullptr, vertices);
    ASSERT_NE(nullptr, indices);
    EXPECT_EQ(nullptr, vertices->storage);
    EXPECT_EQ(DRI_BUFFER_CPU_COPY, vertices->flags);
    dr_buffer_queue_counts_t queued = DRI_GetBufferQueueCounts();
    EXPECT_EQ(1, queued.vertex_uploads);
    EXPECT_EQ(1, queued.index_uploads);

    DRI_RendererOperations->ProcessQueues(16);
    queued = DRI_GetBufferQueueCounts();
    EXPECT_EQ(0, queued.vertex_uploads);
    EXPECT_EQ(0, queued.index_uploads);
    EXPECT_NE(nullptr, vertices->storage);
    EXPECT_EQ(0, vertices->flags);
    EXPECT_EQ(nullptr, vertices->data);
    graphics_->DR_Graphics_DrawVertexBuffer(vertices, indices);
    EXPECT_EQ(kRed, Pixel(8, 8));

    // Freed from a worker: gone at the next frame.
    ASSERT_TRUE(OnWorker("buffer loader", [&] {
        graphics->DR_Graphics_FreeVertexBuffer(vertices);
        graphics->DR_Graphics_FreeIndexBuffer(indices);
    }));
    EXPECT_EQ(1, DRI_GetBufferQueueCounts().vertex_frees);
    const int64_t before_frame = DRI_GetBufferBytes();
    DRI_RendererOperations->ProcessQueues(16);
    EXPECT_EQ(0, DRI_GetBufferQueueCounts().vertex_frees);
    EXPECT_EQ(0, DRI_GetBufferQueueCounts().index_frees);
    EXPECT_EQ(before_frame - 96 - 12, DRI_GetBufferBytes());
}

TEST_F(VertexBuffersTest, AWorkersBufferWithDataDrawsBeforeAnyFrame) {
    dr_vertex_buffer_t* vertices = nullptr;
    dr_index_buffer_t* indices = nullptr;
    const std::vector<dr_batch_vertex_t> corners = Rectangle(16, 16, 28, 28, kGreen);
    dr_graphics_api_t* graphics = graphics_;
    ASSERT_TRUE(OnWorker("buffer loader", [&] {
        vertices = graphics->DR_Graphics_CreateVertexBuffer(kFormat, corners.data(), 4, 0);
        indices = graphics->DR_Graphics_CreateIndexBuffer(kRectangleIndices.data(), 6, 0);
    }));
    ASSERT_NE(nullptr, vertices);
    EXPECT_EQ(nullptr, vertices->storage);
    EXPECT_EQ(DRI_BUFFER_CPU_COPY, indices->flags);
    graphics_->DR_Graphics_DrawVertexBuffer(vertices, indices);
    EXPECT_EQ(kGreen, Pixel(20, 20));
    EXPECT_EQ(0xFF000000u, Pixel(8, 8));
    EXPECT_NE(nullptr, vertices->storage);
    EXPECT_EQ(0, indices->flags);
    graphics_->DR_Graphics_FreeVertexBuffer(vertices);
    graphics_->DR_Graphics_FreeIndexBuffer(indices);
}

TEST_F(VertexBuffersTest, AWorkersFreeOfALockedBufferWaitsForItsUnlock) {
    dr_vertex_buffer_t* vertices = nullptr;
    dr_graphics_api_t* graphics = graphics_;
    ASSERT_TRUE(OnWorker("buffer loader", [&] {
        vertices = graphics->DR_Graphics_CreateVertexBuffer(kFormat, nullptr, 4, 0);
        graphics->DR_Graphics_LockVertexBuffer(vertices);
        graphics->DR_Graphics_FreeVertexBuffer(vertices);
    }));
    ASSERT_NE(nullptr, vertices);
    DRI_RendererOperations->ProcessQueues(16);
    EXPECT_EQ(1, DRI_GetBufferQueueCounts().vertex_frees);
    EXPECT_EQ(DRI_BUFFER_CPU_COPY | DRI_BUFFER_LOCKED, vertices->flags);
    ASSERT_TRUE(OnWorker("buffer loader", [&] { graphics->DR_Graphics_UnlockVertexBuffer(vertices); }));
    EXPECT_EQ(0, DRI_GetBufferQueueCounts().vertex_uploads);
    DRI_RendererOperations->ProcessQueues(16);
    const dr_buffer_queue_counts_t queued = DRI_GetBufferQueueCounts();
    EXPECT_EQ(0, queued.vertex_frees);
    EXPECT_EQ(0, queued.vertex_uploads);
}

// A lock hands out the mapped buffer (OpenGL ES 3) or its CPU copy (OpenGL ES 2). A write of
// only some vertices, or of none, leaves the others and their colours as the program wrote them.
TEST_F(VertexBuffersTest, APartialWriteThroughALockKeepsTheOtherVerticesColours) {
    struct Case {
        const char* what;
        void (*write)(dr_batch_vertex_t* corners);
        int x, y;  // a pixel inside the rectangle as written
    } cases[] = {
        {"nothing written", [](dr_batch_vertex_t*) {}, 8, 8},
        {"one corner moved", [](dr_batch_vertex_t* corners) { corners[3].x = 20; }, 8, 8},
        {"every position moved", [](dr_batch_vertex_t* corners) {
             for (int i = 0; i < 4; i++) corners[i].y += 10;
         }, 8, 18},
    };
    for (const char* version : {"3.0", "2.0"}) {
        SCOPED_TRACE(version);
        DRI_RendererOperations->Stop();
        forced_version = version;
        ASSERT_TRUE(StartFrame());
        EXPECT_EQ(version[0] == '3', DRI_GetRendererObjects().implementation->HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING));
        dr_vertex_buffer_t* vertices = RectangleBuffer(4, 4, 12, 12, kRed);
        dr_index_buffer_t* indices = RectangleIndices();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(graphics_->DR_Graphics_LockVertexBuffer(vertices));
            c.write(reinterpret_cast<dr_batch_vertex_t*>(vertices->data));
            graphics_->DR_Graphics_UnlockVertexBuffer(vertices);
            graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
            graphics_->DR_Graphics_DrawVertexBuffer(vertices, indices);
            EXPECT_EQ(kRed, Pixel(c.x, c.y));
            // Each case starts from the rectangle as first written.
            ASSERT_TRUE(graphics_->DR_Graphics_LockVertexBuffer(vertices));
            const std::vector<dr_batch_vertex_t> corners = Rectangle(4, 4, 12, 12, kRed);
            for (int i = 0; i < 4; i++) {
                dr_batch_vertex_t* written = reinterpret_cast<dr_batch_vertex_t*>(vertices->data) + i;
                written->x = corners[i].x;
                written->y = corners[i].y;
            }
            graphics_->DR_Graphics_UnlockVertexBuffer(vertices);
        }
        graphics_->DR_Graphics_FreeVertexBuffer(vertices);
        graphics_->DR_Graphics_FreeIndexBuffer(indices);
    }
}

TEST_F(VertexBuffersTest, BuffersDrawAgainAfterTheRendererRestarts) {
    // OpenGL ES 3 maps buffers; OpenGL ES 2 writes them through CPU-side storage.
    for (const char* version : {"3.0", "2.0"}) {
        DRI_RendererOperations->Stop();
        forced_version = version;
        ASSERT_TRUE(StartFrame());
        const bool mapping = DRI_GetRendererObjects().implementation->HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING);
        EXPECT_EQ(version[0] == '3', mapping);
        const int64_t before = DRI_GetBufferBytes();
        dr_vertex_buffer_t* vertices = RectangleBuffer(4, 4, 12, 12, kRed);
        dr_index_buffer_t* indices = RectangleIndices();
        graphics_->DR_Graphics_DrawVertexBuffer(vertices, indices);
        EXPECT_EQ(kRed, Pixel(8, 8)) << version;

        DRI_RendererOperations->Stop();
        EXPECT_EQ(nullptr, vertices->storage);
        EXPECT_EQ(nullptr, indices->storage);
        EXPECT_EQ(before, DRI_GetBufferBytes());
        graphics_->DR_Graphics_DrawVertexBuffer(vertices, indices);  // no renderer: nothing

        ASSERT_TRUE(StartFrame());
        EXPECT_EQ(0xFF000000u, Pixel(8, 8));
        DRI_RendererOperations->ProcessQueues(16);
        EXPECT_NE(nullptr, vertices->storage);
        graphics_->DR_Graphics_DrawVertexBuffer(vertices, indices);
        // The colours come back as written (red, not blue).
        EXPECT_EQ(kRed, Pixel(8, 8)) << version;
        EXPECT_EQ(0xFF000000u, Pixel(20, 20));
        graphics_->DR_Graphics_FreeVertexBuffer(vertices);
        graphics_->DR_Graphics_FreeIndexBuffer(indices);
        EXPECT_EQ(before, DRI_GetBufferBytes());
    }
}

}  // namespace
