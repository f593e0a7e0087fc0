#include <gtest/gtest.h>
#include "engine/shader_translators/essl20_translator.h"
TEST(Dummy, Builds) {}
