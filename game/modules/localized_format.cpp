#include "game/modules/localized_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "framework/screens/localization_manager.h"

namespace {

const char kLengthModifiers[] = "hljztL";
const char kIntegerConversions[] = "diuoxXc";
const char kFloatConversions[] = "fFeEgGaA";

// One conversion letter in its normalised form: 'd' for integers, 'f' for floating values,
// 's' and 'p' as they are; 0 for any other letter.
char NormalisedConversion(char letter) {
    if (letter == '\0') return 0;
    if (strchr(kIntegerConversions, letter)) return 'd';
    if (strchr(kFloatConversions, letter)) return 'f';
    if (letter == 's' || letter == 'p') return letter;
    return 0;
}

// The caller's list in normalised form; false for a letter that is neither a length modifier
// nor a conversion that fits, or a length modifier that ends the list.
bool NormaliseList(const char* list, String* out) {
    String normalised("");
    for (const char* p = list; *p; p++) {
        if (strchr(kLengthModifiers, *p)) {
            if (p[1] == '\0') return false;
            normalised.AppendFormat("%c", *p);
            continue;
        }
        const char letter = NormalisedConversion(*p);
        if (!letter) return false;
        normalised.AppendFormat("%c", letter);
    }
    *out = normalised;
    return true;
}

// The reference text of the id: its "text" in the localisation mappings, or null.
const char* ReferenceText(const char* id) {
    const DMDatabase* mappings = LocalizationManager::Instance().mappings;
    const DMArray* array = mappings && mappings->GetArrayCount() > 0 ? mappings->GetArrayAt(0) : nullptr;
    const DMNode* node = array ? array->FindNode(id) : nullptr;
    return node ? node->GetValue("text") : nullptr;
}

// True the first time an id is reported; the set is shared by every thread.
bool FirstReport(const char* id) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    return reported.insert(id).second;
}

// Whether the format's conversions are the expected ones.
bool Fits(const char* format, const String& expected) {
    String found;
    return GetFormatConversions(format, &found) && strcmp(found.c_str(), expected.c_str()) == 0;
}

String FormatArguments(const char* format, va_list args) {
    char small[256];
    va_list copy;
    va_copy(copy, args);
    const int length = vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (length < 0) return String("");
    if (static_cast<size_t>(length) < sizeof(small)) return String(small);
    std::string large(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(&large[0], large.size(), format, args);
    return String(large.c_str());
}

}  // namespace

bool GetFormatConversions(const char* format, String* conversions) {
    String list("");
    for (const char* p = format ? format : ""; *p; p++) {
        if (*p != '%') continue;
        p++;
        if (*p == '%') continue;
        // Flags, width and precision; a '*' or a '$' would take arguments of their own.
        while (*p && strchr("-+ #0", *p)) p++;
        while (*p >= '0' && *p <= '9') p++;
        if (*p == '.') {
            p++;
            while (*p >= '0' && *p <= '9') p++;
        }
        if (*p == '*' || *p == '$') return false;
        while (*p && strchr(kLengthModifiers, *p)) list.AppendFormat("%c", *p++);
        const char letter = NormalisedConversion(*p);
        if (!letter) return false;
        list.AppendFormat("%c", letter);
    }
    *conversions = list;
    return true;
}

String FormatLocalized(const char* id, const char* conversions, ...) {
    if (!id) return String("");
    const String translated = LocalizationManager::GetTextById(id);
    const char* reference = ReferenceText(id);
    const char* translation = translated.text ? translated.c_str() : (reference ? reference : id);

    String expected;
    const bool known = conversions ? NormaliseList(conversions, &expected)
                                   : GetFormatConversions(reference ? reference : "", &expected);
    const bool reference_fits = known && reference && Fits(reference, expected);
    const char* format = nullptr;
    if (known && Fits(translation, expected)) {
        format = translation;
    } else if (reference_fits) {
        // The translation is the odd one out: reported once, and the reference text is shown.
        if (strcmp(translation, reference) != 0 && FirstReport(id) && dr && dr->DR_Log) {
            dr->DR_Log(1, "The translation of '%s' does not match the format of its text \"%s\"; the text is used.",
                       id, reference);
        }
        format = reference;
    }
    // A text that fits no argument list is shown as it stands.
    if (!format) return String(reference ? reference : translation);

    va_list args;
    va_start(args, conversions);
    String result = FormatArguments(format, args);
    va_end(args);
    return result;
}
