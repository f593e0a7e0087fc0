// The HLSL 12 translator: HLSL with register spaces, root signatures and the
// ray-tracing entry points (closest hit, ray generation, miss).
#pragma once

#include "engine/shader_translators/hlsl11_translator.h"

namespace ShaderTool {

// The vertex and pixel stages are HLSL 11's output with the constant buffer
// "Constants" at register b0 (b1 in the pixel stage); HLSL 12 writes the
// facing direction as +1 or -1, the ray stages (buffers, images, textures in
// register spaces, the acceleration structure, payloads and TraceRay) and, with
// the compile levels HLSL12_XBOX_ONE or HLSL12_XBOX_SX, a root signature
// defined and attached to `main`.
//
// loadIndices(buffer, first) reads the three 16-bit indices at element
// positions first, first + 1 and first + 2: `first` counts indices, not bytes
// (the SPIR-V style form reads the same three).
class HLSL12Translator : public HLSL11Translator {
public:
    explicit HLSL12Translator(MessageLog* messageLog);
    ~HLSL12Translator() override;

    void Reset() override;
    // Replaces HLSL 11's warning pragma with the helper functions the body called.
    void EmitPreamble() override;
    void BeginProgram(const ShaderDescription* description) override;
    void EmitCall(const FunctionNode* call) override;
    void EmitFunction(const FunctionNode* function) override;
    void EndProgram(const ShaderDescription* description) override;
    void EmitBufferDeclarations(const ShaderDescription* description) override;
    bool EmitBufferMember(const char* name) override;
    void EmitRayTracingTextureDeclarations(const ShaderDescription* description) override;
    void EmitImageDeclarations(const ShaderDescription* description) override;
    bool EmitImageMember(const char* name) override;
    bool EmitInputMember(const char* name) override;
    void EmitMainFunction(const FunctionNode* function) override;
    bool EmitBlockMember(const ExpressionNode* access) override;

    // One ray payload of the description at the entry of its slot.
    struct PayloadSlot {
        const RayPayloadVariable* payload = nullptr;  // the description's, not owned
        bool declared = false;                        // "_pay_<name>" is declared in the current function
    };

    Array<PayloadSlot> payloadSlots;  // indexed by slot, rebuilt for every ray stage
    String rootSignature;
    bool loadIndicesUsed = false;
    bool unpackUsed = false;
    bool rayDescriptionDeclared = false;
    bool payloadStructsWritten = false;

private:
    void EmitRayTracingEntrySignature();
    void EmitObjectToWorld(const FunctionNode* call);
    void EmitImageStore(const FunctionNode* call);
    void EmitTraceRay(const FunctionNode* call);
    // The entry of a payload name, or null (with an error).
    PayloadSlot* FindPayload(const char* name);
    // "_pay_" follows from the caller; the name, then ".name" for a wrapped payload.
    String GetPayloadAccess(const char* member);
    void EmitPayloadDeclaration(PayloadSlot* slot, bool local);
    void BuildRootSignature(const ShaderDescription* description);
    void AddRootEntry(const String& entry);
    void AddConstantBufferViews(const ShaderDescription* description);
    void AddDescriptorTables();
};

}  // namespace ShaderTool
