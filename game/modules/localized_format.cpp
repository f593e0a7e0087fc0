// TEMPORARY placeholder until the helper lands.
#include "game/modules/localized_format.h"
String FormatLocalized(const char* id, const char*, ...) { return String(id); }
String Localized(const char* id) { return String(id); }
