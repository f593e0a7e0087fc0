// Tests of the classification of a text's first token as a literal type.
#include "engine/shader_compiler/literal_type.h"

#include <gtest/gtest.h>

namespace ShaderTool {
namespace {

struct LiteralCase {
    const char* text;
    BaseType type;
};

TEST(LiteralType, FirstTokenDecides) {
    const LiteralCase cases[] = {
        {"1.0 + x", Float},
        {"3", Int},
        {"true", Bool},
        {"false", Bool},
        {"1u", None},
        {"abc", None},
        {"", None},
        {".5", Float},
        {"2.5f", Float},
        {"1e", Float},
        {"0x10", Int},
        {"018", Int},
        {"  \t7 apples", Int},
        {"-1", None},
        {"\"text\"", None},
        {"float", None},
        {"True", None},
        {"4 5.0", Int},
    };
    for (const LiteralCase& c : cases) {
        EXPECT_EQ(GetLiteralBaseType(String(c.text)), c.type) << c.text;
    }
}

}  // namespace
}  // namespace ShaderTool
