// The ESSL 2.0 translator: the GLSL 2.1 form as the embedded shading language
// 1.00 accepts it (precision header, plain float literals, no array constructors).
#include "engine/shader_translators/essl20_translator.h"

#include <cstring>

namespace ShaderTool {

void ESSL20Translator::EmitPreamble() {
    // The pixel stage has no default float precision: the highest there is.
    if (stage != kStagePixel) return;
    preamble = String(
                   "#if defined(GL_FRAGMENT_PRECISION_HIGH)\n\nprecision highp float;\n\n#else\n\n"
                   "precision mediump float;\n\n#endif\n\n") +
               preamble;
}

void ESSL20Translator::EmitInitializerList(const ExpressionNode* operation) {
    if (!operation) return;
    if (!inFunctionBody) {
        ReportError("array declarations in global scope are not supported.");
        return;
    }
    // No array constructors: the plain declaration, then one assignment per
    // element; the statement gives the last one its ";".
    const VariableNode* declared = NodeAs<VariableNode>(operation->left);
    const char* name = declared ? declared->name.c_str() : "";
    const BlockNode* list = NodeAs<BlockNode>(operation->right);
    if (!list) return;
    for (int i = 0; i < list->children.Count(); i++) {
        output.AppendFormat(";\n");
        WriteIndentation();
        output.AppendFormat("%s[%i] = ", name, i);
        EmitNode(list->children[i]);
    }
    if (list->children.Count() > 0) declarationEnded = 1;
}

void ESSL20Translator::EmitCall(const FunctionNode* call) {
    if (!call) return;
    if (call->isBuiltIn) {
        switch (call->op) {
            case kBuiltInSampleTextureGrad:
            case kBuiltInSampleTextureLod:
            case kBuiltInSampleTextureLodOffset:
            case kBuiltInTranspose: ReportError("function '%s' is not supported.", call->name.c_str()); return;
            default: break;
        }
    }
    GLSL21Translator::EmitCall(call);
}

void ESSL20Translator::EmitLiteral(const LiteralNode* literal) {
    if (!literal) return;
    // The language has no "f" suffix on float literals.
    if (literal->type.baseType == Float && literal->text.Length() > 0) {
        output.AppendFormat("%.*s", literal->text.Length() - 1, literal->text.c_str());
        return;
    }
    GLSL21Translator::EmitLiteral(literal);
}

bool ESSL20Translator::EmitInputMember(const char* name, const VariableType& type) {
    if (strcmp(name, "face_direction") == 0) {
        output.AppendFormat("(gl_FrontFacing ? 1.0 : -1.0)");
        return true;
    }
    if (strcmp(name, "instance_id") == 0) {
        ReportError("'input.instance_id' is not supported.");
        return true;
    }
    return GLSL21Translator::EmitInputMember(name, type);
}

}  // namespace ShaderTool
