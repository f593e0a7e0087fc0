#include "engine/graphics/models/mesh_buffer.h"

#include <cstdlib>

#include "engine/graphics/models/vertex_format.h"

void MeshBuffer::SetVertexCount(unsigned int count, int format) {
    if (count == vertex_count && format == vertex_format) return;
    free(vertex_data);
    vertex_data = nullptr;
    vertex_count = count;
    vertex_format = format;
    if (count > 0) vertex_data = static_cast<uint8_t*>(malloc((size_t)count * VertexFormatStride(format)));
    if (!vertex_data) vertex_count = 0;
}

void MeshBuffer::SetQuadIndices(int quadCount) {
    if (quadCount <= 0) {
        free(index_data);
        index_data = nullptr;
        index_count = 0;
        return;
    }
    if (index_count != 6 * quadCount || !index_data) {
        free(index_data);
        index_data = static_cast<uint16_t*>(malloc(sizeof(uint16_t) * 6 * (size_t)quadCount));
        index_count = index_data ? 6 * quadCount : 0;
        if (!index_data) return;
    }
    for (int q = 0; q < quadCount; q++) {
        uint16_t* i = index_data + 6 * q;
        uint16_t base = (uint16_t)(4 * q);
        i[0] = base, i[1] = base + 1, i[2] = base + 2, i[3] = base + 1, i[4] = base + 3, i[5] = base + 2;
    }
}

void MeshBuffer::Clear() {
    free(vertex_data);
    free(index_data);
    vertex_data = nullptr;
    index_data = nullptr;
    vertex_count = 0;
    index_count = 0;
}

void MeshBuffer::CalculateTangents() {
    if (!(vertex_format == 111 || vertex_format == 495) || !vertex_data) return;
    float* base = reinterpret_cast<float*>(vertex_data);
    int stride = VertexFormatStride(vertex_format) / 4;
    CalculateTangentFrames((int)vertex_count, base, stride, base + 4, stride, base + 9, base + 12, stride,
                           index_data, index_data ? index_count : 0);
}
