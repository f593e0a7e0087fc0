// Fuzz target for the shader language parser with its checks: the input is
// one source, compiled as a pixel shader and then as a vertex shader by one
// compile context (the second compile must start clean), each with the stage
// interface of a small description and the checks after a clean parse. A
// parse must end with 0, 1 or 2, report every failure to the log, and leave
// a tree whose nodes all belong to the node registry.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/shader_compiler/message_log.h"
#include "engine/shader_compiler/shader_parser.h"

namespace {

using namespace ShaderTool;

// Every node reachable from root is a registered node of a known class.
void CheckTree(const ShaderParser& parser) {
    std::unordered_set<const SyntaxNode*> registered(parser.nodes.nodes.begin(), parser.nodes.nodes.end());
    std::unordered_set<const SyntaxNode*> seen;
    std::vector<const SyntaxNode*> pending{parser.root};
    while (!pending.empty()) {
        const SyntaxNode* node = pending.back();
        pending.pop_back();
        if (!node || !seen.insert(node).second) continue;
        if (!registered.count(node) || node->nodeClass < kNodeBlock || node->nodeClass > kNodeVariable) abort();
        if (const BlockNode* block = NodeAs<BlockNode>(node)) {
            for (const SyntaxNode* child : block->children) pending.push_back(child);
        } else if (const ExpressionNode* expression = NodeAs<ExpressionNode>(node)) {
            pending.push_back(expression->left);
            pending.push_back(expression->right);
        } else if (const LoopNode* loop = NodeAs<LoopNode>(node)) {
            if (!loop->body) abort();
            pending.insert(pending.end(), {loop->body, loop->init, loop->increment, loop->condition});
        } else if (const IfNode* branch = NodeAs<IfNode>(node)) {
            if (!branch->thenStatement) abort();
            pending.insert(pending.end(), {branch->condition, branch->thenStatement, branch->elseStatement});
        } else if (const JumpNode* jump = NodeAs<JumpNode>(node)) {
            pending.push_back(jump->value);
        }
    }
}

// Version 2.3: inputs, outputs, a texture and a constant per stage.
ShaderDescription MakeDescription() {
    ShaderDescription description;
    description.version = (2u << 16) | 3u;
    VertexInputVariable position;
    position.name = "position";
    GetVertexInputType(kVertexPosition, &position.type);
    description.vertexInputs.Add(position);
    for (const char* name : {"position", "color"}) {
        VertexOutputVariable output;
        output.name = name;
        TypeFromName("float4", &output.type);
        description.vertexOutputs.Add(output);
    }
    description.pixelOutputs.Add(String("color"));
    TextureVariable texture;
    texture.name = "diffuse";
    TypeFromName("Texture2D", &texture.type);
    description.pixelTextures.Add(texture);
    ConstantVariable constant;
    constant.name = "tint";
    TypeFromName("float4", &constant.type);
    description.pixelConstants.variables.Add(constant);
    constant.name = "world";
    TypeFromName("float4x4", &constant.type);
    description.vertexConstants.variables.Add(constant);
    return description;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string code(reinterpret_cast<const char*>(data), size);
    static const ShaderDescription description = MakeDescription();
    ShaderSource source;
    source.file = "shaders/fuzz.shader";
    source.code = code.c_str();
    source.line = 1;

    MessageLog log;
    ShaderParser parser(&log);
    for (int round = 0; round < 2; round++) {
        log.Clear();
        source.stage = round == 0 ? kStagePixel : kStageVertex;
        parser.BeginSource(&description, source);
        parser.BuildStageInterface(&description);
        const int result = parser.Parse();
        if (result == 0 && !log.hasErrors) {
            parser.CheckFunctions();
            parser.CheckVertexOutputs();
        }
        if (result < 0 || result > 2) abort();
        if (result != 0 && (!log.hasErrors || parser.ok)) abort();
        if (result == 0 && !parser.root) abort();
        if (!parser.ok && !log.hasErrors) abort();
        if (parser.symbols.scopeSymbolCounts.Count() < 1) abort();
        CheckTree(parser);
    }
    return 0;
}
