#include "framework/screens/localization_manager.h"

String LocalizationManager::Localize(const char* text) { return String(text); }

String LocalizationManager::GetTextById(const char* text_id) { return String(text_id); }
