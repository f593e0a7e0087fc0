#include "engine/graphics/models/vertex_format.h"

#include <cmath>

VertexLayout GetVertexLayout(int format) {
    VertexLayout l = {VertexFormatStride(format), -1, -1, -1, -1, -1, -1, -1, -1};
    switch (format) {
        case 1: l.position = 0; break;
        case 385: l.position = 0; l.bone_indices = 12; l.bone_weights = 16; break;
        case 7: case 15: case 47: case 111: case 399: case 495:
            l.position = 0;
            l.color = 12;
            l.uv = 16;
            if (format != 7) l.normal = 24;
            if (format == 47 || format == 111 || format == 495) l.tangent = 36;
            if (format == 111 || format == 495) l.bitangent = 48;
            if (format == 399) { l.bone_indices = 36; l.bone_weights = 40; }
            if (format == 495) { l.bone_indices = 60; l.bone_weights = 64; }
            break;
        default: break;
    }
    return l;
}

bool IsKnownVertexFormat(int format) { return GetVertexLayout(format).position == 0; }

String VertexFormatToString(int format) {
    static const char* const kNames[9] = {"POSITION", "COLOR", "TEXTURE_COORDINATE_0", "NORMAL",
                                          "TEXTURE_COORDINATE_1", "TANGENT", "BITANGENT", "4_BONE_INDICES",
                                          "4_BONE_WEIGHTS"};
    String text("");
    for (int bit = 0; bit < 16; bit++) {
        if (!(format & (1 << bit))) continue;
        text.AppendFormat("%s,", bit < 9 ? kNames[bit] : "");
    }
    if (text.Length() > 0) text = text.Substring(0, text.Length() - 1);
    return text;
}

namespace {

void Normalise(float* v) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length != 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

}  // namespace

void CalculateTangentFrames(int vertex_count, const float* positions, int position_stride, const float* uvs,
                            int uv_stride, float* tangents, float* bitangents, int tangent_stride,
                            const uint16_t* indices, int index_count) {
    for (int v = 0; v < vertex_count; v++) {
        for (int k = 0; k < 3; k++) {
            tangents[v * tangent_stride + k] = 0.0f;
            bitangents[v * tangent_stride + k] = 0.0f;
        }
    }
    for (int t = 0; t + 2 < index_count; t += 3) {
        int i[3] = {indices[t], indices[t + 1], indices[t + 2]};
        if (i[0] >= vertex_count || i[1] >= vertex_count || i[2] >= vertex_count) continue;
        const float* p0 = positions + i[0] * position_stride;
        const float* p1 = positions + i[1] * position_stride;
        const float* p2 = positions + i[2] * position_stride;
        const float* uv0 = uvs + i[0] * uv_stride;
        const float* uv1 = uvs + i[1] * uv_stride;
        const float* uv2 = uvs + i[2] * uv_stride;
        float dp1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        float dp2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        float du1 = uv1[0] - uv0[0], dv1 = uv1[1] - uv0[1];
        float du2 = uv2[0] - uv0[0], dv2 = uv2[1] - uv0[1];
        float det = du1 * dv2 - dv1 * du2;
        float tangent[3], bitangent[3];
        if (std::fabs(det) < 1e-6f) {
            tangent[0] = 0.0f, tangent[1] = -0.2f, tangent[2] = 0.0f;
            bitangent[0] = 0.0f, bitangent[1] = 0.0f, bitangent[2] = 0.2f;
        } else {
            for (int k = 0; k < 3; k++) {
                tangent[k] = (dp1[k] * dv2 - dp2[k] * dv1) / det;
                bitangent[k] = (dp1[k] * du2 - dp2[k] * du1) / det;
            }
        }
        for (int c = 0; c < 3; c++) {
            for (int k = 0; k < 3; k++) {
                tangents[i[c] * tangent_stride + k] += tangent[k];
                bitangents[i[c] * tangent_stride + k] += bitangent[k];
            }
        }
    }
    for (int v = 0; v < vertex_count; v++) {
        Normalise(tangents + v * tangent_stride);
        Normalise(bitangents + v * tangent_stride);
    }
}
