// The actor-type file's animation scripts: the text forms the type reader and writer use for
// the "script" attribute of an ANIMATIONS node.
#pragma once

#include "engine/core/string.h"

// The two layers of an animation script in the file. Writing: backslash escapes first, then
// the entity layer that leaves no double quote, backslash, "<" or ">" in the value. Reading:
// the entity layer undone, then every backslash escape resolved.
String EncodeAnimationScript(const char* script);
String DecodeAnimationScript(const char* text);
