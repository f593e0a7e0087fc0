// The arrow-key steps of the content editors' value boxes.
#include "framework/editor/editor_value_steps.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"

namespace {

const int kKeyShift = 16, kKeyUp = 38, kKeyDown = 40;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One written number of a text: where it starts and ends and how many decimals it shows.
struct Number {
    int start = 0, end = 0, decimals = 0;
};

// The numbers of the text in order: an optional '-' (only where no digit or '.' comes just
// before it, so "1-2" holds two positive numbers), digits, and a '.' with more digits.
int FindNumbers(const std::string& text, Number* numbers, int room) {
    int count = 0;
    const int length = static_cast<int>(text.size());
    for (int i = 0; i < length && count < room;) {
        int start = i;
        const bool sign = text[i] == '-' && (i == 0 || (!IsDigit(text[i - 1]) && text[i - 1] != '.'));
        int j = sign ? i + 1 : i;
        if (j >= length || !IsDigit(text[j])) {
            i++;
            continue;
        }
        while (j < length && IsDigit(text[j])) j++;
        int decimals = 0;
        if (j + 1 < length && text[j] == '.' && IsDigit(text[j + 1])) {
            j++;
            while (j < length && IsDigit(text[j])) {
                j++;
                decimals++;
            }
        }
        numbers[count].start = start;
        numbers[count].end = j;
        numbers[count].decimals = decimals;
        count++;
        i = j;
    }
    return count;
}

int DecimalsOf(float step) {
    for (int decimals = 0; decimals < 6; decimals++) {
        const double scaled = static_cast<double>(step) * std::pow(10.0, decimals);
        if (std::fabs(scaled - std::round(scaled)) < 1e-4) return decimals;
    }
    return 6;
}

bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

bool HasPrefix(const char* name, const char* const* prefixes) {
    if (!prefixes) return true;
    for (; *prefixes; prefixes++) {
        if (name && strncmp(name, *prefixes, strlen(*prefixes)) == 0) return true;
    }
    return false;
}

// Whether the text is numbers only, with the separators of ranges, lists and vectors between
// them: a name or a path that holds a digit is no value to step.
bool IsNumbersOnly(const char* text) {
    bool digit = false;
    for (const char* c = text ? text : ""; *c; c++) {
        if (IsDigit(*c)) {
            digit = true;
        } else if (!strchr(".-+,; ", *c)) {
            return false;
        }
    }
    return digit;
}

}  // namespace

bool StepNumberInText(const char* text, int caret, float steps, const EditorValueRange& range, String* stepped,
                      int* new_caret) {
    const std::string source = text ? text : "";
    Number numbers[64];
    const int count = FindNumbers(source, numbers, 64);
    if (count == 0 || !stepped) return false;
    // The number the caret stands in or just after, else the first one after the caret, else
    // the last one.
    int chosen = count - 1;
    for (int i = 0; i < count; i++) {
        if (caret <= numbers[i].end) {
            chosen = i;
            break;
        }
    }
    const Number& number = numbers[chosen];
    const double value = atof(source.substr(number.start, number.end - number.start).c_str());
    const float step = range.step > 0.0f ? range.step : static_cast<float>(std::pow(10.0, -number.decimals));
    int decimals = DecimalsOf(step);
    if (number.decimals > decimals) decimals = number.decimals;
    double next = value + static_cast<double>(steps) * step;
    if (next < range.minimum) next = range.minimum;
    if (next > range.maximum) next = range.maximum;
    char written[64];
    snprintf(written, sizeof(written), "%.*f", decimals, next);
    // "-0" reads as 0.
    if (std::fabs(next) < 0.5 * std::pow(10.0, -decimals)) snprintf(written, sizeof(written), "%.*f", decimals, 0.0);
    const std::string result = source.substr(0, number.start) + written + source.substr(number.end);
    *stepped = String(result.c_str());
    if (new_caret) *new_caret = number.start + static_cast<int>(strlen(written));
    return true;
}

UICompEditbox* StepFocusedValueBox(Screen* screen, const dr_event_t* event, EditorValueRangeOf range_of,
                                   const char* const* prefixes) {
    if (!screen || !event || event->type != DR_EVENT_KEY_DOWN) return nullptr;
    if (event->key.key != kKeyUp && event->key.key != kKeyDown) return nullptr;
    ScreenManager& manager = ScreenManager::Instance();
    for (const ScreenPointer& pointer : manager.pointers) {
        UIComp* focus = pointer.focus;
        if (!pointer.active || !focus || focus->type != UICOMP_EDITBOX || focus->screen != screen) continue;
        UICompEditbox* box = static_cast<UICompEditbox*>(focus);
        if (!box->editing || !HasPrefix(box->name.c_str(), prefixes) || !IsNumbersOnly(box->text.c_str())) {
            return nullptr;
        }
        const EditorValueRange range = range_of ? range_of(box) : EditorValueRange();
        const float steps = (event->key.key == kKeyUp ? 1.0f : -1.0f) * (KeyHeld(kKeyShift) ? 10.0f : 1.0f);
        String stepped;
        int caret = 0;
        if (!StepNumberInText(box->text.c_str(), box->select_all ? 0 : box->caret, steps, range, &stepped, &caret)) {
            return nullptr;
        }
        if (stepped.Length() > box->max_chars) return nullptr;
        box->SetText("%s", stepped.c_str());
        box->select_all = false;
        box->caret = caret;
        return box;
    }
    return nullptr;
}
