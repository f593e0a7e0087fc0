// The language's matrices written as HLSL, for every translator of the HLSL
// family: HLSL indexes and builds matrices by rows and multiplies "*" per
// component, while the language (see translator.h) means columns and the
// matrix product.
#pragma once

#include "engine/shader_translators/translator.h"

namespace ShaderTool {

// "mul(left, right)", or "left = mul(left, right)" for "*=".
void EmitHLSLMatrixProduct(Translator* translator, const ExpressionNode* operation);

// Writes the operation when it needs the HLSL form: a product with a matrix
// and a vector or two matrices as mul(), a column M[i] as transpose(M)[i], an
// element M[i][j] as M[j][i]. Refuses (in the log) a write into a whole
// column, which has no single-expression form, and then returns false like
// for every other operation, so the caller writes it.
bool EmitHLSLMatrixOperator(Translator* translator, const ExpressionNode* operation);

// Writes a matrix constructor: the columns listed by the language through
// transpose(), and a matrix made from another matrix as the cast
// "(float3x3)(m)" (the upper-left part in either meaning). False for other calls.
bool EmitHLSLMatrixConstructor(Translator* translator, const FunctionNode* call);

}  // namespace ShaderTool
