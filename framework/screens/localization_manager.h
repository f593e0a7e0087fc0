// The localization manager as the UI components use it: localized texts and mapped texts.
#pragma once

#include "engine/core/string.h"

// stand-in(screens): without language files every text is its own translation and a text id
// maps to itself.
class LocalizationManager {
public:
    static String Localize(const char* text);
    static String GetTextById(const char* text_id);
};
