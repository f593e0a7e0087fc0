// The quest record's save form: a quest without a biome writes an empty biome id and comes back
// without one; a quest with a biome comes back with the same biome, found by its id.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/key_value.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/quest.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace {

using QuestRecordTest = levelgen_test::LevelGenTest;

TEST_F(QuestRecordTest, TheBiomeIsSavedByItsIdAndNoBiomeAsAnEmptyId) {
    OwnBiome("sewers", "");
    OwnBiome("palace", "");
    BiomeDatabase::Load();
    const struct {
        const char* biome;  // null: none
        const char* saved;
    } cases[] = {
        {nullptr, ""},
        {"sewers", "sewers"},
        {"palace", "palace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        Quest quest;
        quest.biome = c.biome ? BiomeDatabase::GetBiome(c.biome) : nullptr;
        quest.seed = 77;
        quest.SaveToKeyValues();
        const KeyValue* value = quest.key_values.FindKeyValue("QBIOME");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, KEY_VALUE_TYPE_STRING);
        EXPECT_STREQ(quest.key_values.GetKeyValueString("QBIOME", "(missing)"), c.saved);

        Quest loaded;
        loaded.biome = BiomeDatabase::GetBiome("palace");
        loaded.key_values.MergeFrom(&quest.key_values);
        loaded.LoadFromKeyValues();
        EXPECT_EQ(loaded.biome, quest.biome);
        EXPECT_EQ(loaded.seed, 77);
        // The loaded quest saves the same record again.
        loaded.SaveToKeyValues();
        EXPECT_EQ(std::string(loaded.key_values.ToCompactString().c_str()),
                  std::string(quest.key_values.ToCompactString().c_str()));
    }
}

}  // namespace
