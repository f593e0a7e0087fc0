// Classifies the first token of a text as a literal of the shader language,
// for typing definition values.
#pragma once

#include "engine/core/string.h"
#include "engine/shader_compiler/variable_type.h"

namespace ShaderTool {

// Bool for "true"/"false", Float for a floating-point literal, Int for an
// integer literal, None for anything else (a "u" literal, a name, a string,
// an operator, an empty text). Reports nothing.
BaseType GetLiteralBaseType(const String& text);

}  // namespace ShaderTool
