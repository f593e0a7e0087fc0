// The nodes of the shader language's syntax tree: one header shared by every
// node, then the fields of each node class that the translators read.
#include "engine/shader_compiler/syntax_node.h"

namespace ShaderTool {

void DeleteNode(SyntaxNode* node) {
    if (!node) return;
    switch (node->nodeClass) {
        case kNodeBlock: delete static_cast<BlockNode*>(node); break;
        case kNodeFunction:
        case kNodeCall: delete static_cast<FunctionNode*>(node); break;
        case kNodeLoop: delete static_cast<LoopNode*>(node); break;
        case kNodeJump: delete static_cast<JumpNode*>(node); break;
        case kNodeLiteral: delete static_cast<LiteralNode*>(node); break;
        case kNodeExpression: delete static_cast<ExpressionNode*>(node); break;
        case kNodeIf: delete static_cast<IfNode*>(node); break;
        case kNodeVariable: delete static_cast<VariableNode*>(node); break;
        default:
            // No maker of this compiler gives another class; freeing it as some
            // record of the wrong size would be worse than keeping it.
            break;
    }
}

LiteralNode* MakeLiteralNode(LiteralNode* node, int32_t baseType, const String& text) {
    if (!node) return node;
    node->flags = 0;
    node->column = 0;
    node->line = 0;
    node->nodeClass = kNodeLiteral;
    node->type = ScalarType(baseType);
    node->type.isConstantExpression = 1;
    node->text.Assign(text.c_str());
    return node;
}

}  // namespace ShaderTool
