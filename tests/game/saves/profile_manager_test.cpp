// The profile manager is one object for the whole process.
#include "game/saves/profile_manager.h"

#include <gtest/gtest.h>

TEST(ProfileManager, IsOneObject) { EXPECT_EQ(&ProfileManager::Instance(), &ProfileManager::Instance()); }
