// The registered text lookups.
#include "framework/ui/ui_texts.h"

namespace {

UITextLookups lookups{};

}  // namespace

void SetUITextLookups(const UITextLookups& new_lookups) { lookups = new_lookups; }

String UILocalize(const char* source) { return lookups.localize ? lookups.localize(source) : String(source); }

String UITextById(const char* text_id) { return lookups.text_by_id ? lookups.text_by_id(text_id) : String(text_id); }
