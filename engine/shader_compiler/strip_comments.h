// The cleaning of shader text before it is read: comments become spaces and
// carriage returns go, so lines and columns survive for messages.
#pragma once

#include "engine/core/string.h"

namespace ShaderTool {

// A copy of text without "//" and "/* */" comments and carriage returns.
// Comment markers and block-comment characters become spaces; newlines and
// tabs inside block comments stay. Quotes are not recognised. A null text
// gives an empty result.
String StripComments(const char* text);

}  // namespace ShaderTool
