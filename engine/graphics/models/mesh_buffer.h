// MeshBuffer: a small CPU-side interleaved vertex array and 16-bit index array that effect
// renderers fill each frame and draw.
#pragma once

#include <cstdint>

struct MeshBuffer {
    int vertex_format = 0;
    uint8_t* vertex_data = nullptr;  // vertex_count x stride(vertex_format) bytes
    unsigned int vertex_count = 0;
    uint16_t* index_data = nullptr;  // three per triangle
    int index_count = 0;

    // Reallocates the vertex block unless count and format are unchanged; contents undefined.
    void SetVertexCount(unsigned int count, int format);
    // Indices of quadCount quads: 4q, 4q+1, 4q+2, 4q+1, 4q+3, 4q+2. 0 frees the indices.
    void SetQuadIndices(int quadCount);
    void Clear();
    // Tangents and bitangents from positions and texture coordinates (formats 111 and 495 only).
    void CalculateTangents();
};
