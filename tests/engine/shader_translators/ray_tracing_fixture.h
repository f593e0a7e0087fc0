// A ray-tracing description and one source per ray stage that between them use
// every ray-tracing resource, input and built-in of the language.
#pragma once

#include "tests/engine/shader_translators/translation_fixture.h"

namespace translator_test {

inline RayPayloadVariable MakePayload(const char* name, const char* type, int32_t slot, bool isInput) {
    RayPayloadVariable payload;
    payload.name = name;
    if (!TypeFromName(type, &payload.type)) {
        payload.type.baseType = Struct;
        payload.type.structName = type;
    }
    payload.slot = slot;
    payload.isInput = isInput ? 1 : 0;
    return payload;
}

// Version 2.3: the texture sky (slot 0), the buffers indices (INDEX, slot 0),
// positions (float4, slot 1) and meshes (an array of float4 buffers, slot 2),
// the image target. Ray generation: the constant origin and the payload color
// (float4, slot 0); closest hit: color as its input and shadow (float, slot 1);
// miss: color as its input.
inline ShaderDescription MakeRayDescription(int32_t stage) {
    ShaderDescription d;
    d.version = (2u << 16) | 3u;
    d.rayTracingGroup = 0;
    TextureVariable sky;
    sky.name = "sky";
    sky.type = TypeOfName("Texture2D");
    sky.slot = 0;
    d.pixelTextures.Add(sky);
    BufferVariable indices;
    indices.name = "indices";
    indices.type = ScalarType(UInt);
    indices.type.componentCount = 3;
    indices.type.isIndexBuffer = 1;
    indices.type.isBufferElement = 1;
    indices.slot = 0;
    d.buffers.Add(indices);
    BufferVariable positions;
    positions.name = "positions";
    positions.type = TypeOfName("float4");
    positions.type.isBufferElement = 1;
    positions.slot = 1;
    d.buffers.Add(positions);
    BufferVariable meshes = positions;
    meshes.name = "meshes";
    meshes.type.arraySize = -1;
    meshes.slot = 2;
    d.buffers.Add(meshes);
    ImageVariable target;
    target.name = "target";
    target.type.baseType = Image;
    target.type.imageDimension = kImage2D;
    target.type.qualifiers = kQualifierConst;
    d.images.Add(target);
    if (stage == kStageRayGeneration) {
        AddConstant(&d.constants, "origin", "float4");
        d.rayPayloads.Add(MakePayload("color", "float4", 0, false));
    } else {
        d.rayPayloads.Add(MakePayload("color", "float4", 0, true));
        if (stage == kStageClosestHit) d.rayPayloads.Add(MakePayload("shadow", "float", 1, false));
    }
    return d;
}

inline const char* RayStageSource(int32_t stage) {
    switch (stage) {
        case kStageClosestHit:
            return "void main()\n{\n\tfloat2 bary = input.hit_attribute;\n"
                   "\tfloat3 w = float3(1.0 - bary.x - bary.y, bary.x, bary.y);\n\tuint prim = input.primitive_id;\n"
                   "\tuint3 tri = loadIndices(buffers.indices, prim);\n"
                   "\tfloat3 p = objectSpaceToWorld(buffers.positions[tri.x]);\n"
                   "\tfloat4 m = buffers.meshes[prim][tri.y];\n"
                   "\tray_payloads.color = float4(w * input.ray_length, 1.0) + m + "
                   "sampleTextureLod(texture.sky, bary, 0.0);\n"
                   "\ttrace(0, 255, 0, 1, input.world_ray_origin + p, 0.01, input.world_ray_direction, 10.0, 1);\n"
                   "\tray_payloads.color.w = ray_payloads.shadow + float(input.instance_custom_id);\n}\n";
        case kStageRayGeneration:
            return "void main()\n{\n\tuint3 id = input.dispatch_id;\n\tuint3 size = input.dispatch_size;\n"
                   "\tfloat2 uv = float2(float(id.x) / float(size.x), float(id.y) / float(size.y));\n"
                   "\tray_payloads.color = float4(0.0, 0.0, 0.0, 0.0);\n"
                   "\ttrace(0, 255, 0, 0, float3(uv.x, uv.y, -1.0) + constants.origin.xyz, 0.01, "
                   "float3(0.0, 0.0, 1.0), 100.0, 0);\n"
                   "\tuint3 tri = loadIndices(buffers.indices, id.x);\n\tfloat4 p = buffers.positions[tri.x];\n"
                   "\tstoreImage(images.target, id.xy, ray_payloads.color + p + sampleTextureLod(texture.sky, uv, "
                   "0.0));\n"
                   "}\n";
        default:
            return "void main()\n{\n\tray_payloads.color = sampleTextureLod(texture.sky, input.world_ray_direction.xy, "
                   "0.0) * input.ray_length;\n}\n";
    }
}

}  // namespace translator_test
