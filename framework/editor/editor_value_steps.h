// The content editors' value boxes step their numbers with the arrow keys: Up adds one step,
// Down takes one away (ten steps while Shift is held), to the number under the caret of the
// focused edit box (its first number while the whole text is selected), kept in the field's range.
#pragma once

#include <cfloat>

#include "engine/core/dr_event.h"
#include "engine/core/string.h"

class Screen;
class UIComp;
class UICompEditbox;

struct EditorValueRange {
    float step = 0.0f;  // 0: one unit of the number's last written decimal (1 for a whole number)
    float minimum = -FLT_MAX;
    float maximum = FLT_MAX;
};

// The text with the number nearest the caret moved by steps times the range's step and kept in
// the range; *caret (when given) ends after the changed number. False when the text holds no
// number, which leaves *stepped alone.
bool StepNumberInText(const char* text, int caret, float steps, const EditorValueRange& range, String* stepped,
                      int* new_caret = nullptr);

// The range of a value box, by the box; null answers give the default range.
typedef EditorValueRange (*EditorValueRangeOf)(const UIComp* box);

// On the key-down of Up or Down while an edit box of the screen has the keyboard focus: the
// box's number stepped, its text changed as typing changes it, and the box returned for the
// screen to apply as it applies Enter. Null for any other event, a box whose text is not numbers
// only (with the separators ".", "-", "+", ",", ";" and blanks between them), or a box whose
// name does not start with one of the prefixes (a null list takes every box).
UICompEditbox* StepFocusedValueBox(Screen* screen, const dr_event_t* event, EditorValueRangeOf range_of = nullptr,
                                   const char* const* prefixes = nullptr);
