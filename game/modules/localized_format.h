// TEMPORARY placeholder until the helper lands.
#pragma once
#include "engine/core/string.h"
String FormatLocalized(const char* id, const char* conversions, ...);
String Localized(const char* id);
