#include "framework/stage/chunks/stage_cell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

StageCell ResetCell(int x, int y, float height) {
    StageCell cell;
    cell.ResetToDefault(x, y);
    cell.SetHeight(height);
    return cell;
}

std::vector<uint8_t> Encode(StageCell& cell) {
    Array<uint8_t> buffer;
    cell.EncodeVertexInfo(&buffer);
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

bool Decode(StageCell* cell, const std::vector<uint8_t>& bytes, bool legacy, size_t* used = nullptr) {
    StageCellReader reader;
    reader.data = bytes.data();
    reader.size = bytes.size();
    const bool ok = cell->DecodeVertexInfo(&reader, legacy);
    if (used) *used = reader.position;
    return ok;
}

void AppendFloat(std::vector<uint8_t>* out, float value) {
    uint8_t bytes[4];
    memcpy(bytes, &value, 4);  // the build hosts are little-endian, as the form is
    out->insert(out->end(), bytes, bytes + 4);
}

TEST(StageCellCodecTest, EncodedSizesAndFlagsFollowWhatTheCellHolds) {
    struct Case {
        const char* what;
        bool tilt_shared, tilt_each, vary_height, vary_colour;
        size_t size;
        uint8_t flags;
    } cases[] = {
        {"fresh", false, false, false, false, 5, 0x16},
        {"shared normal, heights differ", true, false, true, false, 39, 0x18},
        {"per-vertex normals and colours", false, true, true, true, 91, 0x00},
        {"flat, per-vertex colours", false, false, false, true, 1 + 4 + 9 * 4, 0x06},
    };
    for (const Case& c : cases) {
        StageCell cell = ResetCell(2, 3, 12.5f);
        for (int i = 0; i < 9; i++) {
            StageCellVertex& v = cell.vertices[i];
            if (c.vary_height) v.z = static_cast<float>(i * 3);
            if (c.tilt_shared) {
                v.normal_x = 0.6f;
                v.normal_y = 0.0f;
                v.normal_z = -0.8f;
            }
            if (c.tilt_each) {
                const float a = static_cast<float>(i) * 0.3f;
                v.normal_x = 0.5f * std::cos(a);
                v.normal_y = 0.5f * std::sin(a);
                v.normal_z = -std::sqrt(0.75f);
            }
            if (c.vary_colour) v.colour = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
        }
        const std::vector<uint8_t> bytes = Encode(cell);
        ASSERT_EQ(bytes.size(), c.size) << c.what;
        EXPECT_EQ(bytes[0], c.flags) << c.what;

        // What was written reads back into a cell reset at the same place.
        StageCell back;
        back.ResetToDefault(2, 3);
        size_t used = 0;
        ASSERT_TRUE(Decode(&back, bytes, false, &used)) << c.what;
        EXPECT_EQ(used, bytes.size()) << c.what;
        for (int i = 0; i < 9; i++) {
            EXPECT_FLOAT_EQ(back.vertices[i].z, cell.vertices[i].z) << c.what << " " << i;
            EXPECT_NEAR(back.vertices[i].normal_x, cell.vertices[i].normal_x, 0.01f) << c.what << " " << i;
            EXPECT_NEAR(back.vertices[i].normal_y, cell.vertices[i].normal_y, 0.01f) << c.what << " " << i;
            EXPECT_EQ(back.vertices[i].colour, cell.vertices[i].colour) << c.what << " " << i;
        }
        EXPECT_FLOAT_EQ(back.corner[2], cell.vertices[0].z) << c.what;
    }
}

TEST(StageCellCodecTest, NormalComponentBytes) {
    struct Case {
        float n;
        uint8_t byte;
    } cases[] = {{1.0f, 255}, {-1.0f, 0}, {0.0f, 127}, {2.0f, 255}, {-3.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(EncodeNormalComponent(c.n), c.byte) << c.n;

    // (255, 255) reads as x = y = 1, z = 0 before normalising.
    StageCell cell = ResetCell(0, 0, 0);
    const std::vector<uint8_t> bytes = {0x18 | 0x02, 0, 0, 0, 0, 255, 255};
    ASSERT_TRUE(Decode(&cell, bytes, false));
    EXPECT_NEAR(cell.vertices[5].normal_x, 0.7071f, 1e-4f);
    EXPECT_NEAR(cell.vertices[5].normal_y, 0.7071f, 1e-4f);
    EXPECT_NEAR(cell.vertices[5].normal_z, 0.0f, 1e-4f);
}

TEST(StageCellCodecTest, TruncatedBytesLeaveTheCellAsItWas) {
    StageCell source = ResetCell(1, 1, 0);
    for (int i = 0; i < 9; i++) source.vertices[i].z = static_cast<float>(i);
    std::vector<uint8_t> bytes = Encode(source);
    for (size_t cut = 0; cut < bytes.size(); cut++) {
        StageCell cell = ResetCell(1, 1, 7.0f);
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(Decode(&cell, part, false)) << cut;
        EXPECT_FLOAT_EQ(cell.vertices[8].z, 7.0f) << cut;
    }
}

TEST(StageCellCodecTest, LegacyFormDecodesOnlyKindFour) {
    std::vector<uint8_t> one_height = {4, 0x03};
    AppendFloat(&one_height, 120.0f);
    AppendFloat(&one_height, 60.0f);
    AppendFloat(&one_height, -25.0f);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool changes;
    } cases[] = {
        {"kind 3 is ignored", {3, 1, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"kind 4, one height, cell colour", one_height, true},
    };
    for (const Case& c : cases) {
        StageCell cell = ResetCell(2, 1, 5.0f);
        ASSERT_TRUE(Decode(&cell, c.bytes, true)) << c.what;
        if (!c.changes) {
            EXPECT_FLOAT_EQ(cell.vertices[4].z, 5.0f) << c.what;
            continue;
        }
        EXPECT_FLOAT_EQ(cell.vertices[4].x, 150.0f);
        EXPECT_FLOAT_EQ(cell.vertices[4].y, 90.0f);
        EXPECT_FLOAT_EQ(cell.vertices[8].z, -25.0f);
        EXPECT_FLOAT_EQ(cell.vertices[8].normal_z, -1.0f);
        EXPECT_EQ(cell.vertices[8].colour, cell.GetPackedColour());
        EXPECT_TRUE(cell.flat);
        // The corner height is left alone by the old form.
        EXPECT_FLOAT_EQ(cell.corner[2], 0.0f);
    }

    // Per-vertex heights, three normal bytes and colours.
    std::vector<uint8_t> bytes = {4, 0x00};
    AppendFloat(&bytes, 0.0f);
    AppendFloat(&bytes, 0.0f);
    for (int i = 0; i < 9; i++) {
        AppendFloat(&bytes, static_cast<float>(i));
        bytes.insert(bytes.end(), {127, 127, 0, 10, 20, 30, 255});
    }
    StageCell cell = ResetCell(0, 0, 0);
    size_t used = 0;
    ASSERT_TRUE(Decode(&cell, bytes, true, &used));
    EXPECT_EQ(used, bytes.size());
    EXPECT_FLOAT_EQ(cell.vertices[7].z, 7.0f);
    EXPECT_EQ(cell.vertices[7].colour, 0xFF0A141Eu);
    EXPECT_NEAR(cell.vertices[7].normal_z, -1.0f, 1e-3f);
    EXPECT_FALSE(cell.flat);
}

TEST(StageCellTest, HeightsInterpolateInsideTheCell) {
    StageCell cell = ResetCell(1, 0, 0);
    for (int i = 0; i < 9; i++) cell.vertices[i].z = static_cast<float>((i % 3) * 10);  // rises along x
    cell.UpdateFlags();
    struct Case {
        float x, y, height;
    } cases[] = {
        {60, 0, 0}, {75, 10, 5}, {90, 30, 10}, {120, 59, 19.9990f},  // the far edge stays in the last square
        {200, 0, 19.9990f}, {-50, 0, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(cell.GetHeightAt(c.x, c.y), c.height, 1e-3f) << c.x << "," << c.y;

    float normal[3];
    cell.ComputeVertexNormal(0, 0, normal);
    EXPECT_NEAR(normal[0], 10.0f / std::sqrt(100.0f + 3600.0f), 1e-5f);
    EXPECT_NEAR(normal[2], -60.0f / std::sqrt(100.0f + 3600.0f), 1e-5f);
    cell.ComputeVertexNormal(3, 0, normal);
    EXPECT_FLOAT_EQ(normal[2], -1.0f);
}

// The ground normal at a point is the bilinear blend of the four nearest vertex normals,
// normalised; straight-up normals (signed zeros included) blend to exactly (+0, +0, -1).
TEST(StageCellTest, NormalsBlendTheNearestVerticesBitForBit) {
    auto blend = [](const StageCell& cell, float px, float py, float out[3]) {
        const float size = 60.0f;  // a cell's edge
        float u = (px - cell.corner[0]) * 2.0f / size;
        float v = (py - cell.corner[1]) * 2.0f / size;
        u = u < 0.0f ? 0.0f : (u > 1.9999f ? 1.9999f : u);
        v = v < 0.0f ? 0.0f : (v > 1.9999f ? 1.9999f : v);
        if (u != u) u = 0.0f;
        if (v != v) v = 0.0f;
        const int cu = static_cast<int>(u), cv = static_cast<int>(v);
        const float fu = u - static_cast<float>(cu), fv = v - static_cast<float>(cv);
        const int a = cv * 3 + cu;
        const int corners[4] = {a, a + 1, a + 3, a + 4};
        const float w[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
        out[0] = out[1] = out[2] = 0.0f;
        for (int i = 0; i < 4; i++) {
            out[0] += cell.vertices[corners[i]].normal_x * w[i];
            out[1] += cell.vertices[corners[i]].normal_y * w[i];
            out[2] += cell.vertices[corners[i]].normal_z * w[i];
        }
        const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        for (int i = 0; i < 3; i++) out[i] /= length;
    };
    struct Case {
        const char* name;
        int vertex;          // the vertex given the normal below, -1 for none
        float normal[3];
    } cases[] = {
        {"level", -1, {0, 0, -1}},
        {"signed zeros", 4, {-0.0f, -0.0f, -1}},
        {"one vertex tilted", 4, {0.6f, 0, -0.8f}},
        {"corner tilted", 8, {0, -0.28f, -0.96f}},
    };
    std::vector<float> points = {-0.0f, 0.0f, -30.0f, 1e-3f, 29.999f, 30.0f, 45.5f, 59.999f, 60.0f, 200.0f,
                                 std::nanf("")};
    for (float at = 0.0f; at < 60.0f; at += 1.37f) points.push_back(at);
    for (const Case& c : cases) {
        StageCell cell = ResetCell(0, 0, 0);
        if (c.vertex >= 0) {
            cell.vertices[c.vertex].normal_x = c.normal[0];
            cell.vertices[c.vertex].normal_y = c.normal[1];
            cell.vertices[c.vertex].normal_z = c.normal[2];
        }
        for (float x : points) {
            for (float y : points) {
                float got[3], want[3];
                cell.GetNormalAt(x, y, got);
                blend(cell, x, y, want);
                EXPECT_EQ(memcmp(got, want, sizeof got), 0) << c.name << " at " << x << "," << y;
            }
        }
    }
    float level[3];
    ResetCell(0, 0, 0).GetNormalAt(10.0f, 20.0f, level);
    EXPECT_FALSE(std::signbit(level[0]) || std::signbit(level[1]));
    EXPECT_EQ(level[2], -1.0f);
}

TEST(StageCellTest, PackedColourTruncatesEachChannel) {
    EXPECT_EQ(PackCellColour(1, 1, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(PackCellColour(0.5f, 0.25f, 0.0f, 1.0f), 0xFF7F3F00u);
}

}  // namespace
