// The arrow-key steps of the content editors' value boxes: which number of a text moves, by how
// much, how it is written back and where its range stops it.
#include "framework/editor/editor_value_steps.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct StepCase {
    const char* text;
    int caret;
    float steps;
    EditorValueRange range;
    const char* stepped;  // null: no number to step
    int caret_after;
};

EditorValueRange Range(float step, float minimum, float maximum) {
    EditorValueRange range;
    range.step = step;
    range.minimum = minimum;
    range.maximum = maximum;
    return range;
}

const EditorValueRange kFree;

const StepCase kCases[] = {
    // A whole number steps by one, a written decimal by its last place.
    {"20", 2, 1.0f, kFree, "21", 2},
    {"20", 0, -1.0f, kFree, "19", 2},
    {"2.5", 3, 1.0f, kFree, "2.6", 3},
    {"0.25", 4, -1.0f, kFree, "0.24", 4},
    {"3", 1, 10.0f, kFree, "13", 2},
    // The number the caret stands in or just after; before the first number, the first.
    {"500..1000", 9, 1.0f, Range(10.0f, 0.0f, 1e9f), "500..1010", 9},
    {"500..1000", 2, 1.0f, Range(10.0f, 0.0f, 1e9f), "510..1000", 3},
    {"0.15;0.3", 0, 1.0f, kFree, "0.16;0.3", 4},
    {"1,2,3", 3, -1.0f, kFree, "1,1,3", 3},
    // A minus after a digit or a point separates; elsewhere it signs the number.
    {"-1", 2, 1.0f, kFree, "0", 1},
    {"1,-2", 4, 1.0f, kFree, "1,-1", 4},
    // A given step keeps its own decimals; the range stops the value.
    {"1", 1, 1.0f, Range(0.1f, 0.0f, 10.0f), "1.1", 3},
    {"100", 3, 1.0f, Range(1.0f, 0.0f, 100.0f), "100", 3},
    {"0", 1, -1.0f, Range(0.1f, -1.0f, 1.0f), "-0.1", 4},
    {"0.1", 3, -1.0f, Range(0.1f, 0.0f, 1.0f), "0.0", 3},
    // No number: nothing to step.
    {"", 0, 1.0f, kFree, nullptr, 0},
    {"abc", 1, 1.0f, kFree, nullptr, 0},
};

TEST(EditorValueStepsTest, TheNumberAtTheCaretMovesByItsStepInsideItsRange) {
    for (const StepCase& c : kCases) {
        String stepped("unchanged");
        int caret = -1;
        const bool found = StepNumberInText(c.text, c.caret, c.steps, c.range, &stepped, &caret);
        if (!c.stepped) {
            EXPECT_FALSE(found) << c.text;
            EXPECT_STREQ(stepped.c_str(), "unchanged") << c.text;
            continue;
        }
        ASSERT_TRUE(found) << c.text;
        EXPECT_STREQ(stepped.c_str(), c.stepped) << c.text << " caret " << c.caret;
        EXPECT_EQ(caret, c.caret_after) << c.text << " caret " << c.caret;
    }
}

}  // namespace
