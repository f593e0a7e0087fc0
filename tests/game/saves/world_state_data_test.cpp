// The world's saved values: every key in its save order and type, the missing and wrong-typed
// defaults, the character seed's unsigned text, the list texts (encounters, trinkets, the gear
// vendor's list, upgrade levels) with their counting and field limits, and the three resets.
#include "game/saves/world_state_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/data/key_value.h"
#include "framework/actors/actor_type.h"
#include "game/modules/challenge_module.h"
#include "tests/game/items/items_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

// "TYPE KEY=text" of every value of the store, in order.
std::vector<std::string> Lines(const KeyValueStore& store) {
    std::vector<std::string> lines;
    for (int i = 0; i < store.GetCount(); i++) {
        const KeyValue* value = store.GetKeyValueAt(i);
        lines.push_back(std::string(value->GetTypeName()) + " " + value->GetName() + "=" + value->ToString().c_str());
    }
    return lines;
}

// The saved text of each key; a key not written is missing from the map.
std::map<std::string, std::string> SavedTexts(WorldStateData* data) {
    data->SaveToKeyValues();
    std::map<std::string, std::string> texts;
    for (int i = 0; i < data->key_values.GetCount(); i++) {
        const KeyValue* value = data->key_values.GetKeyValueAt(i);
        texts[value->GetName()] = value->ToString().c_str();
    }
    return texts;
}

// The record loaded from a copy of the store.
void LoadFrom(const KeyValueStore& store, WorldStateData* data) {
    data->key_values.Clear();
    data->key_values.MergeFrom(&store);
    data->LoadFromKeyValues();
}

std::vector<std::string> Names(const Array<const ActorType*>& types) {
    std::vector<std::string> names;
    for (const ActorType* type : types) names.push_back(type->GetFileName());
    return names;
}

std::vector<std::string> TypeIds(const Array<const AffixType*>& types) {
    std::vector<std::string> ids;
    for (const AffixType* type : types) ids.push_back(type->id);
    return ids;
}

class WorldStateDataTest : public items_test::ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        challenge_ = GloomkinGame::Instance().challenge;
        GloomkinGame::Instance().challenge = nullptr;
        AffixFile({{"PERK_A", "slot=\"GLOBAL\""},
                   {"TRINKET_A", "slot=\"TRINKET\""},
                   {"TRINKET_B", "slot=\"TRINKET\""}});
    }
    void TearDown() override {
        GloomkinGame::Instance().challenge = challenge_;
        ItemsTest::TearDown();
    }

    static const AffixType* AffixById(const char* id) { return ItemDatabase::Instance().GetAffixType(id); }

    // Every field away from its reset and missing values.
    static void Fill(WorldStateData* data) {
        data->gear_vendor_day = 6;
        data->gear_vendor_list.Add(2);
        data->gear_vendor_list.Add(0);
        data->character_seed = 77;
        data->character_perk = AffixById("PERK_A");
        data->coins = 11;
        data->current_points = 12;
        data->career_points = 13;
        data->max_difficulty = 14;
        data->max_difficulty_career = 15;
        data->time = 16;
        data->quests_completed = 17;
        data->completed_quests = ",q1,q2";
        data->unlocks = "u1,u2";
        data->perma_unlocks = "p1";
        data->encounters.Add(ActorType::GetActorType("actors/rat.xml"));
        data->encounters.Add(ActorType::GetActorType("actors/bat.xml"));
        data->ironman = 1;
        for (int slot = 0; slot < WorldStateData::kPlayerSlots; slot++) data->health[slot] = 101 + slot;
        data->seed = 18;
        data->last_gear_level = 19;
        data->new_game_level = 2;
        data->max_new_game_level = 3;
        data->upgrades = "1,2";
        data->trinkets.Add(AffixById("TRINKET_B"));
        data->trinkets.Add(AffixById("TRINKET_A"));
        data->currencies = "COIN:5";
        data->all_time_currencies = "COIN:9";
        data->running_item_uid = 40;
    }

    // A running endless challenge: endless, its altar an actor of the stage.
    void StartEndlessChallenge(GloomkinModuleChallenge* challenge) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        SOActor* altar = static_cast<SOActor*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(altar, false);
        challenge->endless = true;
        challenge->altar.Set(altar);
        GloomkinGame::Instance().challenge = challenge;
    }

    GloomkinModuleChallenge* challenge_ = nullptr;
};

TEST_F(WorldStateDataTest, EveryKeyIsSavedInOrderAndReadBack) {
    WorldStateData data;
    Fill(&data);
    data.SaveToKeyValues();
    const std::vector<std::string> expected = {
        "INTEGER WS_COINS=11",
        "INTEGER WS_CAREER_POINTS=13",
        "INTEGER WS_CURRENT_POINTS=12",
        "INTEGER WS_MAX_DIFF=14",
        "INTEGER WS_MAX_DIFF-CAREER=15",
        "INTEGER WS_TIME=16",
        "INTEGER WS_NEW_GAME_LEVEL=2",
        "INTEGER WS_QUESTS_COMPLETED=17",
        "INTEGER WS_RUNNING_ITEM_UID=40",
        "INTEGER WS_IRONMAN=1",
        "INTEGER WS_GV_DAY=6",
        "INTEGER WS_HEALTH_0=101",
        "INTEGER WS_HEALTH_1=102",
        "INTEGER WS_HEALTH_2=103",
        "INTEGER WS_HEALTH_3=104",
        "INTEGER WS_SEED=18",
        "INTEGER WS_LAST_GEAR_LEVEL=19",
        "STRING WS_COMPLETED_QUESTS=,q1,q2",
        "STRING WS_UNLOCKS=u1,u2",
        "STRING WS_PERMA_UNLOCKS=p1",
        "STRING WS_UPGRADES=1,2",
        "STRING WS_CHAR_SEED=77",
        "STRING WS_CHAR_PERK=PERK_A",
        "STRING WS_CURRENCIES=COIN:5",
        "STRING WS_ALLTIME_CURRENCIES=COIN:9",
        "STRING WS_ENCOUNTERS=actors/rat.xml,actors/bat.xml,",
        "STRING WS_TRINKETS=TRINKET_B,TRINKET_A,",
        "STRING WS_GV_LIST=2,0,",
        "INTEGER WS_MAX_NEW_GAME_LEVEL=3",
    };
    EXPECT_EQ(Lines(data.key_values), expected);

    WorldStateData loaded;
    LoadFrom(data.key_values, &loaded);
    EXPECT_EQ(loaded.character_perk, AffixById("PERK_A"));
    EXPECT_EQ(Names(loaded.encounters), std::vector<std::string>({"actors/rat.xml", "actors/bat.xml"}));
    EXPECT_EQ(loaded.encounters[0], data.encounters[0]);
    EXPECT_EQ(TypeIds(loaded.trinkets), std::vector<std::string>({"TRINKET_B", "TRINKET_A"}));
    loaded.SaveToKeyValues();
    EXPECT_EQ(Lines(loaded.key_values), expected);
}

TEST_F(WorldStateDataTest, MissingAndWrongTypedKeysTakeTheMissingDefaults) {
    WorldStateData filled;
    Fill(&filled);
    filled.SaveToKeyValues();
    // The same keys, each of the other type.
    KeyValueStore wrong_typed;
    for (int i = 0; i < filled.key_values.GetCount(); i++) {
        const KeyValue* value = filled.key_values.GetKeyValueAt(i);
        if (value->GetType() == KEY_VALUE_TYPE_INTEGER) wrong_typed.SetKeyValueString(value->GetName(), "5");
        else wrong_typed.SetKeyValueInteger(value->GetName(), 5);
    }
    const KeyValueStore empty;
    for (const KeyValueStore* store : {&empty, static_cast<const KeyValueStore*>(&wrong_typed)}) {
        SCOPED_TRACE(store == &empty ? "missing" : "wrong-typed");
        WorldStateData data;
        Fill(&data);
        LoadFrom(*store, &data);
        EXPECT_EQ(data.gear_vendor_day, -1);
        EXPECT_EQ(data.gear_vendor_list.Count(), 0);
        EXPECT_EQ(data.character_seed, -1);
        EXPECT_EQ(data.character_perk, nullptr);
        for (int32_t hit_points : data.health) EXPECT_EQ(hit_points, 200);
        EXPECT_EQ(data.last_gear_level, 1);
        // 0 when loaded, while a reset gives -1; the next uid is one more in both cases.
        EXPECT_EQ(data.running_item_uid, 0);
        for (int32_t value : {data.coins, data.current_points, data.career_points, data.max_difficulty,
                              data.max_difficulty_career, data.time, data.quests_completed, data.ironman, data.seed,
                              data.new_game_level, data.max_new_game_level}) {
            EXPECT_EQ(value, 0);
        }
        for (const String* text : {&data.completed_quests, &data.unlocks, &data.perma_unlocks, &data.upgrades,
                                   &data.currencies, &data.all_time_currencies}) {
            EXPECT_STREQ(text->c_str(), "");
        }
        EXPECT_EQ(data.encounters.Count(), 0);
        EXPECT_EQ(data.trinkets.Count(), 0);
        // Without a perk the key is not written.
        data.SaveToKeyValues();
        EXPECT_EQ(data.key_values.FindKeyValue("WS_CHAR_PERK"), nullptr);
    }
    EXPECT_EQ(WorldStateData().running_item_uid, -1);
}

TEST_F(WorldStateDataTest, TheCharacterSeedIsSavedAsItsUnsigned32Bits) {
    const struct {
        int32_t seed;
        const char* saved;
    } writes[] = {{-1, "4294967295"}, {0, "0"}, {12345, "12345"}, {INT32_MIN, "2147483648"}};
    for (const auto& c : writes) {
        WorldStateData data;
        data.character_seed = c.seed;
        EXPECT_EQ(SavedTexts(&data)["WS_CHAR_SEED"], c.saved) << c.seed;
        WorldStateData loaded;
        LoadFrom(data.key_values, &loaded);
        EXPECT_EQ(loaded.character_seed, c.seed) << c.saved;
    }
    const struct {
        const char* text;
        int32_t seed;
    } reads[] = {{"-1", -1}, {"4294967295", -1}, {"4294967296", 0}, {"-2", -2}, {"abc", 0}};
    for (const auto& c : reads) {
        KeyValueStore store;
        store.SetKeyValueString("WS_CHAR_SEED", c.text);
        WorldStateData data;
        LoadFrom(store, &data);
        EXPECT_EQ(data.character_seed, c.seed) << c.text;
    }
}

TEST_F(WorldStateDataTest, ListTextsCountTheirFieldsAndSkipWhatMatchesNothing) {
    const std::string long_field(WorldStateData::kMaxFieldLength + 1, 'A');
    const struct {
        const char* key;
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {"WS_ENCOUNTERS", "actors/rat.xml,actors/bat.xml,", {"actors/rat.xml", "actors/bat.xml"}},
        {"WS_ENCOUNTERS", "actors/rat.xml,actors/bat.xml", {"actors/rat.xml", "actors/bat.xml"}},
        {"WS_ENCOUNTERS", "", {}},
        // An over-long name is handed on as an empty one.
        {"WS_ENCOUNTERS", "actors/rat.xml," + long_field + ",", {"actors/rat.xml", ""}},
        {"WS_TRINKETS", "TRINKET_A,NO_SUCH,TRINKET_B,", {"TRINKET_A", "TRINKET_B"}},
        {"WS_TRINKETS", "", {}},
        {"WS_GV_LIST", "3,0,", {"3", "0"}},
        {"WS_GV_LIST", "3,,7", {"3", "0", "7"}},
        {"WS_GV_LIST", "", {}},
        // A token too long for the shared tokenizer gives -1.
        {"WS_GV_LIST", "1," + std::string(600, '0') + "9,", {"1", "-1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.text.substr(0, 40));
        KeyValueStore store;
        store.SetKeyValueString(c.key, c.text.c_str());
        WorldStateData data;
        LoadFrom(store, &data);
        std::vector<std::string> got;
        if (strcmp(c.key, "WS_ENCOUNTERS") == 0) got = Names(data.encounters);
        if (strcmp(c.key, "WS_TRINKETS") == 0) got = TypeIds(data.trinkets);
        for (int32_t index : data.gear_vendor_list) got.push_back(std::to_string(index));
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(WorldStateDataTest, AnOverLongTrinketNameCountsAsEmpty) {
    const std::string longest(WorldStateData::kMaxFieldLength, 'L');
    const std::string too_long(WorldStateData::kMaxFieldLength + 1, 'T');
    // The types keep their ids in the file's database: the old types go before it is replaced.
    ItemDatabase::Instance().Free();
    AffixFile({{longest, "slot=\"TRINKET\""}, {too_long, "slot=\"TRINKET\""}});
    ASSERT_NE(AffixById(too_long.c_str()), nullptr);
    KeyValueStore store;
    store.SetKeyValueString("WS_TRINKETS", (too_long + "," + longest + ",").c_str());
    WorldStateData data;
    LoadFrom(store, &data);
    EXPECT_EQ(TypeIds(data.trinkets), std::vector<std::string>({longest}));
}

TEST_F(WorldStateDataTest, UpgradeLevelsPairWithTheNamesInOrder) {
    Array<String> names;
    for (const char* name : {"HEALTH", "ARMOR", "LUCK"}) names.Add(String(name));
    // 7 with leading zeros to the longest field kept.
    const std::string long_seven = std::string(WorldStateData::kMaxFieldLength - 1, '0') + "7";
    const struct {
        std::string text;
        std::vector<std::pair<std::string, int32_t>> expected;
    } cases[] = {
        {"3,1", {{"HEALTH", 3}, {"ARMOR", 1}, {"LUCK", 0}}},
        {"", {}},
        {"4,5,6,7", {{"HEALTH", 4}, {"ARMOR", 5}, {"LUCK", 6}}},
        {"2,,x", {{"HEALTH", 2}, {"ARMOR", 0}, {"LUCK", 0}}},
        // 1022 characters are read; one more counts as empty.
        {long_seven + ",0" + long_seven, {{"HEALTH", 7}, {"ARMOR", 0}, {"LUCK", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        WorldStateData data;
        data.upgrades = c.text.c_str();
        StringIntMap levels;
        data.GetUpgradeLevels(names, &levels);
        std::vector<std::pair<std::string, int32_t>> got;
        for (const StringIntMap::Entry* entry : levels.entries) got.emplace_back(entry->name.c_str(), entry->value);
        EXPECT_EQ(got, c.expected);
    }

    WorldStateData data;
    StringIntMap levels;
    data.SetUpgradeLevels(levels);
    EXPECT_STREQ(data.upgrades.c_str(), "");
    *levels.GetOrAdd("HEALTH") = 3;
    *levels.GetOrAdd("ARMOR") = 1;
    data.SetUpgradeLevels(levels);
    EXPECT_STREQ(data.upgrades.c_str(), "3,1");
}

TEST_F(WorldStateDataTest, EachResetModeKeepsAndClearsItsKeys) {
    enum Effect { K, R };  // kept, or back to the reset value
    const struct {
        const char* key;
        Effect mode[3];
    } keys[] = {
        {"WS_COMPLETED_QUESTS", {R, R, K}},   {"WS_PERMA_UNLOCKS", {R, R, K}},
        {"WS_COINS", {R, K, K}},              {"WS_CAREER_POINTS", {R, K, K}},
        {"WS_MAX_DIFF-CAREER", {R, K, K}},    {"WS_UPGRADES", {R, K, K}},
        {"WS_RUNNING_ITEM_UID", {R, K, K}},   {"WS_TRINKETS", {R, K, K}},
        {"WS_ENCOUNTERS", {R, K, K}},         {"WS_TIME", {R, K, K}},
        {"WS_QUESTS_COMPLETED", {R, K, K}},   {"WS_NEW_GAME_LEVEL", {R, K, K}},
        {"WS_MAX_NEW_GAME_LEVEL", {R, K, K}}, {"WS_CURRENCIES", {R, K, R}},
        {"WS_ALLTIME_CURRENCIES", {R, K, R}}, {"WS_CHAR_SEED", {R, K, R}},
        {"WS_CHAR_PERK", {R, K, R}},          {"WS_CURRENT_POINTS", {R, R, R}},
        {"WS_MAX_DIFF", {R, R, R}},           {"WS_IRONMAN", {R, R, R}},
        {"WS_SEED", {R, R, R}},               {"WS_HEALTH_0", {R, R, R}},
        {"WS_HEALTH_3", {R, R, R}},           {"WS_LAST_GEAR_LEVEL", {R, R, R}},
        {"WS_UNLOCKS", {R, R, R}},            {"WS_GV_DAY", {K, K, K}},
        {"WS_GV_LIST", {K, K, K}},
    };
    const std::vector<std::vector<std::string>> lines = {
        {"debug: WorldStateSaveDataReset - profile change reset", "debug: WorldStateSaveDataReset - reset"},
        {"debug: WorldStateSaveDataReset - reset"},
        {"debug: WorldStateSaveDataReset - reset"},
    };
    WorldStateData fresh;
    WorldStateData filled;
    Fill(&filled);
    std::map<std::string, std::string> reset_texts = SavedTexts(&fresh);
    std::map<std::string, std::string> filled_texts = SavedTexts(&filled);
    for (int mode = 0; mode < 3; mode++) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        WorldStateData data;
        Fill(&data);
        test_support::ClearMessages();
        WorldStateSaveDataReset(&data, mode);
        EXPECT_EQ(test_support::NumberedLines(), lines[mode]);
        std::map<std::string, std::string> texts = SavedTexts(&data);
        for (const auto& key : keys) {
            const std::map<std::string, std::string>& expected = key.mode[mode] == K ? filled_texts : reset_texts;
            EXPECT_EQ(texts[key.key], expected.count(key.key) ? expected.at(key.key) : "") << key.key;
        }
    }
}

TEST_F(WorldStateDataTest, AnEndlessChallengeKeepsTheCharacterThroughTheResets) {
    EXPECT_FALSE(IsEndlessChallengeRunning());
    GloomkinModuleChallenge challenge;
    StartEndlessChallenge(&challenge);
    ASSERT_TRUE(IsEndlessChallengeRunning());
    for (int mode : {0, 2}) {
        WorldStateData data;
        Fill(&data);
        WorldStateSaveDataReset(&data, mode);
        EXPECT_EQ(data.character_seed, 77) << mode;
        EXPECT_EQ(data.character_perk, AffixById("PERK_A")) << mode;
        EXPECT_STREQ(data.currencies.c_str(), "") << mode;
    }
    challenge.endless = false;
    EXPECT_FALSE(IsEndlessChallengeRunning());
}

}  // namespace
