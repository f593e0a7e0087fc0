// Owns every syntax-tree node the compile context makes for one source and
// frees them all in one sweep when the next source begins.
#include "engine/shader_compiler/node_registry.h"

namespace ShaderTool {

void NodeRegistry::FreeAll() {
    for (SyntaxNode* node : nodes) DeleteNode(node);
    nodes.Clear();
}

}  // namespace ShaderTool
