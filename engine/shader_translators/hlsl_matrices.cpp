// The language's matrices written as HLSL, for every translator of the HLSL family.
#include "engine/shader_translators/hlsl_matrices.h"

namespace ShaderTool {

namespace {

// A single matrix value (not an array of matrices).
bool IsMatrix(const SyntaxNode* node) {
    const TypedNode* typed = NodeAs<TypedNode>(node);
    return typed && typed->type.matrixSize > 0 && typed->type.arraySize == 0;
}

bool IsVector(const SyntaxNode* node) {
    const TypedNode* typed = NodeAs<TypedNode>(node);
    return typed && typed->type.componentCount > 1;
}

// The index operation M[i] into a matrix M, or null.
const ExpressionNode* AsMatrixColumn(const SyntaxNode* node) {
    const ExpressionNode* index = NodeAs<ExpressionNode>(node);
    return index && index->op == kOpIndex && IsMatrix(index->left) ? index : nullptr;
}

bool IsWriting(int32_t code) {
    return code == kOpAssign || (code >= kOpAssignAdd && code <= kOpAssignXor) || code == kOpPostDecrement ||
           code == kOpPostIncrement || code == kOpPreDecrement || code == kOpPreIncrement;
}

}  // namespace

void EmitHLSLMatrixProduct(Translator* translator, const ExpressionNode* operation) {
    if (operation->op == kOpAssignMultiply) {
        translator->EmitNode(operation->left);
        translator->output.AppendFormat(" = ");
    }
    translator->output.AppendFormat("mul(");
    translator->EmitNode(operation->left);
    translator->output.AppendFormat(", ");
    translator->EmitNode(operation->right);
    translator->output.AppendFormat(")");
}

bool EmitHLSLMatrixOperator(Translator* translator, const ExpressionNode* operation) {
    if (!operation) return false;
    const int32_t code = operation->op;
    if (code == kOpMultiply || code == kOpAssignMultiply) {
        const bool leftMatrix = IsMatrix(operation->left);
        const bool rightMatrix = IsMatrix(operation->right);
        if ((leftMatrix && (IsVector(operation->right) || rightMatrix)) || (rightMatrix && IsVector(operation->left))) {
            EmitHLSLMatrixProduct(translator, operation);
            return true;
        }
        return false;
    }
    if (code == kOpIndex) {
        if (const ExpressionNode* column = AsMatrixColumn(operation->left)) {
            // Element j of column i is row j, column i.
            translator->EmitNode(column->left);
            translator->output.AppendFormat("[");
            translator->EmitNode(operation->right);
            translator->output.AppendFormat("][");
            translator->EmitNode(column->right);
            translator->output.AppendFormat("]");
            return true;
        }
        if (!IsMatrix(operation->left)) return false;
        translator->output.AppendFormat("transpose(");
        translator->EmitNode(operation->left);
        translator->output.AppendFormat(")[");
        translator->EmitNode(operation->right);
        translator->output.AppendFormat("]");
        return true;
    }
    if (IsWriting(code)) {
        const ExpressionNode* target = NodeAs<ExpressionNode>(operation->left);
        while (target && target->op == kOpMember) target = NodeAs<ExpressionNode>(target->left);
        if (AsMatrixColumn(target)) {
            translator->ReportError("writing a whole matrix column is not supported; write its elements.");
        }
    }
    return false;
}

bool EmitHLSLMatrixConstructor(Translator* translator, const FunctionNode* call) {
    if (!call || !call->isBuiltIn || call->op < kConstructorFloat2x2 || call->op > kConstructorFloat4x4) return false;
    const BlockNode* arguments = call->Parameters();
    const int count = arguments ? arguments->children.Count() : 0;
    if (count > 1) {
        translator->output.AppendFormat("transpose(");
        translator->Translator::EmitCall(call);
        translator->output.AppendFormat(")");
        return true;
    }
    const String type = translator->GetBuiltinName(call);
    translator->output.AppendFormat("(%s)(", type.c_str());
    if (count == 1) translator->EmitNode(arguments->children[0]);
    translator->output.AppendFormat(")");
    return true;
}

}  // namespace ShaderTool
