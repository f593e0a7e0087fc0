// Game texts with numbers and names in them: a localised text whose reference text is a printf
// format ("Level %d / %d"), formatted with its arguments. Translations come from language files
// and mods, so a translation is used as a format only when its conversions are the ones the
// arguments were given for; otherwise the reference text is used.
#pragma once

#include "engine/core/string.h"

// The text of the id (LocalizationManager::GetTextById) formatted with the arguments.
// conversions lists the argument kinds in order, as printf conversion letters with any length
// modifier ("dd" for two ints, "sd", "ld"); any integer letter (d i u o x X c) stands for any
// other, and any floating letter (f F e E g G a A) likewise. Null takes the reference text's own
// conversions. A translation whose conversions differ is logged once per id at level 1 and the
// reference text is used instead; a text that still does not fit is returned as it stands,
// unformatted. "%%" is no conversion; "%n", "*" widths and positional arguments never fit.
String FormatLocalized(const char* id, const char* conversions, ...);

// The normalised conversion list of a printf format ("%d of %5.1f%%" gives "df"), or false when
// the format has a conversion that never fits (see above) or ends inside one.
bool GetFormatConversions(const char* format, String* conversions);
