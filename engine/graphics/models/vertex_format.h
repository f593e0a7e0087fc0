// Vertex formats: the bit mask naming the attributes of an interleaved vertex, the byte
// layout of the formats models use, their text form, and the tangent frame of a triangle list.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

namespace VertexFormat {
enum : int {
    POSITION = 1,
    COLOR = 2,
    TEXTURE_COORDINATE_0 = 4,
    NORMAL = 8,
    TEXTURE_COORDINATE_1 = 16,
    TANGENT = 32,
    BITANGENT = 64,
    BONE_INDICES_4 = 128,   // "4_BONE_INDICES"
    BONE_WEIGHTS_4 = 256,   // "4_BONE_WEIGHTS"
};
}  // namespace VertexFormat

// The format chosen when no shader names one.
const int kDefaultVertexFormat = 7;

// Byte offsets of the attributes in one vertex of a format; -1 for an absent attribute.
struct VertexLayout {
    int stride;
    int position, color, uv, normal, tangent, bitangent, bone_indices, bone_weights;
};

// The layout of one of the eight known formats (1, 7, 15, 47, 111, 385, 399, 495); any other
// format has a stride of 24 and no attributes that can be written.
VertexLayout GetVertexLayout(int format);
bool IsKnownVertexFormat(int format);

inline int VertexFormatStride(int format) {
    switch (format) {
        case 1: return 12;
        case 7: return 24;
        case 15: return 36;
        case 47: return 48;
        case 111: return 60;
        case 385: return 32;
        case 399: return 56;
        case 495: return 80;
        default: return 24;
    }
}

// The names of the set bits 0 to 8 joined by ","; bits 9 to 15 add empty entries.
String VertexFormatToString(int format);

// Tangent frames of a triangle list: positions and texture coordinates are read with their
// strides (in floats), tangents and bitangents are written likewise. Both outputs start at
// zero; a triangle with |det| < 1e-6 adds T (0, -0.2, 0) and B (0, 0, 0.2); the sums are
// normalised unless zero. Triangles with an index at or past vertex_count are skipped.
void CalculateTangentFrames(int vertex_count, const float* positions, int position_stride, const float* uvs,
                            int uv_stride, float* tangents, float* bitangents, int tangent_stride,
                            const uint16_t* indices, int index_count);
