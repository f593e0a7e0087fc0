// Percent-encoding of texts that travel in a URL query or in an attribute of the crash file.
#pragma once

#include "engine/core/string.h"

// Encodes text in place: carriage returns are dropped and every byte outside A-Z, a-z, 0-9 and
// "-._~" becomes "%XX" with upper-case hex digits (a line feed is "%0A", a space "%20"). An
// empty text is left alone.
void UrlEncode(String* text);
