#include "engine/data/key_value.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/program.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_engine.h"

namespace {

// ---- Helpers ----

// A new value of a kind, made by the store's own factory.
KeyValue* Make(KeyValueType type, const char* key = "key") { return KeyValueStore::NewKeyValue(key, type); }

// The text form, "<absent>" for the absent text.
std::string Text(const KeyValue& value) {
    String text = value.ToString();
    return text.text ? std::string(text.text) : std::string("<absent>");
}

// A buffer record owning malloc'd storage.
struct Buffer {
    dr_buffer_t record{};
    Buffer() = default;
    explicit Buffer(const std::vector<uint8_t>& bytes) {
        record.data = static_cast<uint8_t*>(malloc(bytes.empty() ? 1 : bytes.size()));
        if (!bytes.empty()) memcpy(record.data, bytes.data(), bytes.size());
        record.length = static_cast<int32_t>(bytes.size());
        record.capacity = record.length;
    }
    ~Buffer() { free(record.data); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(record.data, record.data + record.length); }
};

using test_support::LogCapture;

// ---- Type and flag names ----

TEST(KeyValueNamesTest, TypeNamesByIdAndBack) {
    const char* const names[] = {"INVALID", "ACTOR_TYPE", "BITMAP", "BOOLEAN", "COLOR", "COMMAND_WORD", "FLOAT",
                                 "INTEGER", "PARTICLE_EFFECT", "PATH", "POSITION", "SCRIPT", "SOUND", "STAGE",
                                 "STAGE_OBJECT_REFERENCE", "STRING", "MODEL", "FILE", "FLOAT3", "QUATERNION",
                                 "FLOAT2", "BINARY_DATA", "TAGS", "KEY_VALUE_STORE", "TRANSFORM", "INVALID"};
    for (int id = 0; id <= 25; id++) {
        EXPECT_STREQ(KeyValue::GetTypeNameOf(id), names[id]) << id;
        KeyValueType expected = (id >= 1 && id <= 24) ? static_cast<KeyValueType>(id) : KEY_VALUE_TYPE_INVALID;
        EXPECT_EQ(KeyValue::GetTypeFromName(names[id]), expected) << names[id];
    }
    EXPECT_STREQ(KeyValue::GetTypeNameOf(99), "INVALID");
    EXPECT_STREQ(KeyValue::GetTypeNameOf(-1), "INVALID");
    EXPECT_EQ(KeyValue::GetTypeFromName("FLOAT"), KEY_VALUE_TYPE_FLOAT);
    EXPECT_EQ(KeyValue::GetTypeFromName("float"), KEY_VALUE_TYPE_INVALID);
    EXPECT_EQ(KeyValue::GetTypeFromName(" FLOAT"), KEY_VALUE_TYPE_INVALID);
    EXPECT_EQ(KeyValue::GetTypeFromName(nullptr), KEY_VALUE_TYPE_INVALID);
}

TEST(KeyValueNamesTest, EveryKindCarriesItsType) {
    for (int id = 1; id <= 24; id++) {
        if (id == KEY_VALUE_TYPE_PATH) continue;
        std::unique_ptr<KeyValue> value(Make(static_cast<KeyValueType>(id)));
        ASSERT_NE(value, nullptr) << id;
        EXPECT_EQ(value->GetType(), id);
        EXPECT_STREQ(value->GetTypeName(), KeyValue::GetTypeNameOf(id));
        EXPECT_EQ(value->flags, 0u);
    }
}

struct FlagsTextCase {
    uint32_t flags;
    const char* text;
};

TEST(KeyValueNamesTest, FlagsText) {
    const FlagsTextCase cases[] = {
        {0, ""},
        {1, "PERSISTENT"},
        {5, "PERSISTENT,LOCALIZED"},
        {15, "PERSISTENT,SAVE_STATE,LOCALIZED,NO_REPLICATION"},
        {16, ""},
        {8 | 32, "NO_REPLICATION"},
    };
    for (const FlagsTextCase& c : cases) {
        String text = KeyValue::GetFlagsString(c.flags);
        EXPECT_STREQ(text.c_str(), c.text) << c.flags;
    }
}

struct SetFlagsCase {
    const char* text;
    uint32_t flags;
};

TEST(KeyValueNamesTest, FlagsFromText) {
    const SetFlagsCase cases[] = {
        {"LOCALIZED,BOGUS", 4},
        {"LOCALIZED, SAVE_STATE", 4},
        {"PERSISTENT,SAVE_STATE,LOCALIZED,NO_REPLICATION", 15},
        {"NO_REPLICATION,PERSISTENT", 9},
        {"", 0},
        {"persistent", 0},
        {nullptr, 0},
    };
    for (const SetFlagsCase& c : cases) {
        KeyValueInteger value("v");
        value.flags = 1;
        value.SetFlagsFromString(c.text);
        EXPECT_EQ(value.flags, c.flags) << (c.text ? c.text : "(null)");
    }
    EXPECT_EQ(KeyValue::GetFlagFromName("SAVE_STATE"), 2u);
    EXPECT_EQ(KeyValue::GetFlagFromName("NO_REPLICATION"), 8u);
    EXPECT_EQ(KeyValue::GetFlagFromName("INVALID"), 0u);
    EXPECT_EQ(KeyValue::GetFlagFromName(nullptr), 0u);
}

TEST(KeyValueNamesTest, FlagBits) {
    KeyValueInteger value("v");
    value.SetFlag(KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_LOCALIZED, true);
    EXPECT_EQ(value.flags, 5u);
    EXPECT_TRUE(value.HasFlag(KEY_VALUE_FLAG_LOCALIZED | KEY_VALUE_FLAG_SAVE_STATE));
    EXPECT_FALSE(value.HasAllFlags(KEY_VALUE_FLAG_LOCALIZED | KEY_VALUE_FLAG_SAVE_STATE));
    EXPECT_TRUE(value.HasAllFlags(KEY_VALUE_FLAG_LOCALIZED | KEY_VALUE_FLAG_PERSISTENT));
    EXPECT_TRUE(value.HasAllFlags(0));
    EXPECT_FALSE(value.HasFlag(0));
    value.SetFlag(KEY_VALUE_FLAG_PERSISTENT, false);
    EXPECT_EQ(value.flags, 4u);
}

// ---- Key names ----

struct ValidKeyCase {
    const char* text;
    bool valid;
};

TEST(KeyNameTest, ValidKeyNames) {
    const ValidKeyCase cases[] = {
        {"", false},   {nullptr, false}, {"_a", true},     {".x", true},  {"-", true},
        {"a-b.c_9", true}, {"9a", false}, {"a b", false}, {"a/b", false}, {"Z9", true},
        {"caf\xc3\xa9", false},
    };
    for (const ValidKeyCase& c : cases) {
        EXPECT_EQ(KeyValue::IsValidKeyName(c.text), c.valid) << (c.text ? c.text : "(null)");
    }
}

struct MakeKeyCase {
    const char* text;
    const char* key;
};

TEST(KeyNameTest, MakeKeyName) {
    const MakeKeyCase cases[] = {
        {"1abc", "abc"},  {".abc", "abc"},   {"my key!", "mykey"}, {"-.x", "-.x"},
        {"12ab", "NewKey"}, {"", "NewKey"},  {nullptr, "NewKey"},  {"\xc3\xa9\xc3\xa9", "NewKey"},
        {"ok_name", "ok_name"}, {"\xc3\xa9t\xc3\xa9", "t"},
    };
    for (const MakeKeyCase& c : cases) {
        String key = KeyValue::MakeKeyName(c.text);
        EXPECT_STREQ(key.c_str(), c.key) << (c.text ? c.text : "(null)");
    }
}

TEST(KeyNameTest, HashIsTimes37PlusUnsignedByte) {
    EXPECT_EQ(KeyValue::HashName(nullptr), 0);
    EXPECT_EQ(KeyValue::HashName(""), 0);
    EXPECT_EQ(KeyValue::HashName("a"), 97);
    EXPECT_EQ(KeyValue::HashName("ab"), 97 * 37 + 98);
    uint32_t expected = 0;
    const char* text = "\xff\xfe long enough to wrap around";
    for (const char* c = text; *c; c++) expected = expected * 37 + static_cast<unsigned char>(*c);
    EXPECT_EQ(KeyValue::HashName(text), static_cast<int32_t>(expected));

    KeyValueInteger value("speed");
    EXPECT_EQ(value.name_hash, KeyValue::HashName("speed"));
    value.SetName(nullptr);
    EXPECT_EQ(value.GetName(), nullptr);
    EXPECT_EQ(value.name_hash, 0);
}

// Runs with a program descriptor whose developer mode is set as asked.
class KeyNameListTest : public testing::Test {
protected:
    void SetUp() override {
        saved_program_ = DRI_Program;
        program_ = dr_program_t{};
        DRI_Program = &program_;
        KeyValue::ClearKeyNames();
    }
    void TearDown() override {
        DRI_Program = saved_program_;
        KeyValue::ClearKeyNames();
    }
    static std::vector<std::string> Names(int type) {
        std::vector<std::string> names;
        for (const String& name : KeyValue::GetKeyNames(type)) names.push_back(name.c_str());
        return names;
    }

    dr_program_t program_;
    dr_program_t* saved_program_ = nullptr;
};

TEST_F(KeyNameListTest, NothingIsRecordedOutsideDeveloperMode) {
    KeyValueInteger value("speed");
    EXPECT_TRUE(Names(KEY_VALUE_TYPE_INTEGER).empty());
}

TEST_F(KeyNameListTest, DeveloperModeRecordsEachNameOncePerType) {
    program_.parameters.developer_mode = 1;
    KeyValueInteger first("speed");
    KeyValueInteger second("speed");
    KeyValueInteger editor_id("id_17");
    KeyValueInteger editor_new("new_value");
    KeyValueFloat other_type("speed");
    std::unique_ptr<KeyValue> clone(first.Clone());
    second.SetName("rate");
    EXPECT_EQ(Names(KEY_VALUE_TYPE_INTEGER), (std::vector<std::string>{"speed", "rate"}));
    EXPECT_EQ(Names(KEY_VALUE_TYPE_FLOAT), (std::vector<std::string>{"speed"}));

    KeyValue::UnregisterKeyName(&first);
    EXPECT_EQ(Names(KEY_VALUE_TYPE_INTEGER), (std::vector<std::string>{"rate"}));
    KeyValue::UnregisterKeyName(&first);  // gone already: nothing changes
    EXPECT_EQ(Names(KEY_VALUE_TYPE_INTEGER), (std::vector<std::string>{"rate"}));
}

TEST_F(KeyNameListTest, OutOfRangeTypesHaveEmptyLists) {
    program_.parameters.developer_mode = 1;
    KeyValue::RegisterKeyName("x", 25);
    KeyValue::RegisterKeyName("x", -1);
    EXPECT_TRUE(Names(25).empty());
    EXPECT_TRUE(Names(-1).empty());
    EXPECT_TRUE(Names(1000).empty());
}

TEST_F(KeyNameListTest, LoadingThreadsRecordNamesTogether) {
    program_.parameters.developer_mode = 1;
    const int kThreads = 4;
    const int kNames = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([] {
            for (int i = 0; i < kNames; i++) KeyValueInteger value(("key" + std::to_string(i)).c_str());
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::vector<std::string> names = Names(KEY_VALUE_TYPE_INTEGER);
    EXPECT_EQ(names.size(), static_cast<size_t>(kNames));
    std::map<std::string, int> seen;
    for (const std::string& name : names) seen[name]++;
    EXPECT_EQ(seen.size(), static_cast<size_t>(kNames));
}

// ---- Text forms ----

struct TextCase {
    KeyValueType type;
    const char* input;     // null: FromString(null)
    const char* expected;  // "<absent>" for the absent text
};

TEST(KeyValueTextTest, TextFormsPerKind) {
    const TextCase cases[] = {
        {KEY_VALUE_TYPE_BOOLEAN, "TRUE", "true"},
        {KEY_VALUE_TYPE_BOOLEAN, "1", "true"},
        {KEY_VALUE_TYPE_BOOLEAN, "true", "true"},
        {KEY_VALUE_TYPE_BOOLEAN, "True", "false"},
        {KEY_VALUE_TYPE_BOOLEAN, "yes", "false"},
        {KEY_VALUE_TYPE_BOOLEAN, "2", "false"},
        {KEY_VALUE_TYPE_BOOLEAN, nullptr, "false"},
        {KEY_VALUE_TYPE_INTEGER, "42", "42"},
        {KEY_VALUE_TYPE_INTEGER, "-7abc", "-7"},
        {KEY_VALUE_TYPE_INTEGER, "abc", "0"},
        {KEY_VALUE_TYPE_INTEGER, nullptr, "0"},
        {KEY_VALUE_TYPE_INTEGER, "99999999999", "2147483647"},
        {KEY_VALUE_TYPE_INTEGER, "-99999999999", "-2147483648"},
        {KEY_VALUE_TYPE_FLOAT, "0.1234567", "0.123457"},
        {KEY_VALUE_TYPE_FLOAT, "1234567", "1.23457e+06"},
        {KEY_VALUE_TYPE_FLOAT, "2.5x", "2.5"},
        {KEY_VALUE_TYPE_FLOAT, nullptr, "0"},
        {KEY_VALUE_TYPE_FLOAT2, "1.5,2", "1.5,2"},
        {KEY_VALUE_TYPE_FLOAT2, "3", "3,0"},
        {KEY_VALUE_TYPE_FLOAT2, nullptr, "0,0"},
        {KEY_VALUE_TYPE_POSITION, "5", "5,0,0"},
        {KEY_VALUE_TYPE_POSITION, "1,,3", "1,0,3"},
        {KEY_VALUE_TYPE_POSITION, "1,2,", "1,2,0"},
        {KEY_VALUE_TYPE_POSITION, "1,2,3,4", "1,2,3"},
        {KEY_VALUE_TYPE_FLOAT3, "-1,0.5,2", "-1,0.5,2"},
        {KEY_VALUE_TYPE_FLOAT3, nullptr, "0,0,0"},
        {KEY_VALUE_TYPE_COLOR, nullptr, "1,1,1,1"},
        {KEY_VALUE_TYPE_COLOR, "", "1,1,1,1"},
        {KEY_VALUE_TYPE_COLOR, "0.5", "0.5,1,1,1"},
        {KEY_VALUE_TYPE_COLOR, "0.5,", "0.5,0,0,0"},
        {KEY_VALUE_TYPE_COLOR, "0.5,0.5", "0.5,0.5,1,1"},
        {KEY_VALUE_TYPE_COLOR, ",0.25,,", "0,0.25,0,0"},
        {KEY_VALUE_TYPE_QUATERNION, "1,,0,0", "1,0,0,0"},
        {KEY_VALUE_TYPE_QUATERNION, "0.5,0.5,0.5,0.5", "0.5,0.5,0.5,0.5"},
        {KEY_VALUE_TYPE_QUATERNION, nullptr, "0,0,0,0"},
        {KEY_VALUE_TYPE_QUATERNION, "", "0,0,0,0"},
        {KEY_VALUE_TYPE_QUATERNION, "1,2", "1,2,0,0"},
        {KEY_VALUE_TYPE_STRING, "hello", "hello"},
        {KEY_VALUE_TYPE_STRING, "", ""},
        {KEY_VALUE_TYPE_STRING, nullptr, ""},
        {KEY_VALUE_TYPE_FILE, "a/b.txt", "a/b.txt"},
        {KEY_VALUE_TYPE_FILE, nullptr, ""},
        {KEY_VALUE_TYPE_STAGE, "level1.xml", "level1.xml"},
        {KEY_VALUE_TYPE_STAGE, "", ""},
        {KEY_VALUE_TYPE_STAGE, nullptr, "<absent>"},
        {KEY_VALUE_TYPE_SCRIPT, "print(1);", "print(1);"},
        {KEY_VALUE_TYPE_SCRIPT, "", ""},
        {KEY_VALUE_TYPE_SCRIPT, nullptr, ""},
        {KEY_VALUE_TYPE_BINARY_DATA, "a0FF1", "a0ff"},
        {KEY_VALUE_TYPE_BINARY_DATA, "zz", "00"},
        {KEY_VALUE_TYPE_BINARY_DATA, "", ""},
        {KEY_VALUE_TYPE_BINARY_DATA, nullptr, ""},
        {KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE, "42", "<absent>"},
        {KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE, nullptr, "<absent>"},
        {KEY_VALUE_TYPE_TAGS, nullptr, "<absent>"},
        {KEY_VALUE_TYPE_PARTICLE_EFFECT, nullptr, "<absent>"},
        {KEY_VALUE_TYPE_ACTOR_TYPE, nullptr, ""},
        {KEY_VALUE_TYPE_MODEL, nullptr, ""},
        {KEY_VALUE_TYPE_BITMAP, nullptr, ""},
        {KEY_VALUE_TYPE_SOUND, nullptr, ""},
    };
    for (const TextCase& c : cases) {
        std::unique_ptr<KeyValue> value(Make(c.type));
        value->FromString(c.input);
        EXPECT_EQ(Text(*value), c.expected) << KeyValue::GetTypeNameOf(c.type) << " from "
                                            << (c.input ? c.input : "(null)");
    }
}

TEST(KeyValueTextTest, InitialValues) {
    const TextCase cases[] = {
        {KEY_VALUE_TYPE_BOOLEAN, nullptr, "false"},
        {KEY_VALUE_TYPE_COLOR, nullptr, "1,1,1,1"},
        {KEY_VALUE_TYPE_QUATERNION, nullptr, "1,0,0,0"},
        {KEY_VALUE_TYPE_TRANSFORM, nullptr, "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,0"},
        {KEY_VALUE_TYPE_STAGE, nullptr, "<absent>"},
        {KEY_VALUE_TYPE_TAGS, nullptr, "<absent>"},
    };
    for (const TextCase& c : cases) {
        std::unique_ptr<KeyValue> value(Make(c.type));
        EXPECT_EQ(Text(*value), c.expected) << KeyValue::GetTypeNameOf(c.type);
    }
}

TEST(KeyValueTextTest, LongNumericFieldsTakeTheDefault) {
    std::string long_field = "1" + std::string(69, '0');  // 70 characters
    KeyValuePosition position("p");
    position.FromString((long_field + ",2,3").c_str());
    EXPECT_EQ(Text(position), "0,2,3");
    std::string just_fits = std::string(62, '0') + "5";  // 63 characters
    position.FromString((just_fits + ",2,3").c_str());
    EXPECT_EQ(Text(position), "5,2,3");

    KeyValueColor color("c");
    color.FromString(("0.5," + long_field).c_str());
    EXPECT_EQ(Text(color), "0.5,1,1,1");
}

TEST(KeyValueTextTest, TransformFlagAndIdentity) {
    const std::string sixteen = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
    KeyValueTransform value("t");
    value.relative = 1;
    value.FromString("");
    EXPECT_EQ(Text(value), "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,1");
    value.FromString(nullptr);
    EXPECT_EQ(value.relative, 1);

    struct FlagCase {
        std::string text;
        std::string expected;
    };
    const FlagCase cases[] = {
        {sixteen + ",true", sixteen + ",1"},
        {sixteen + ",TRUE", sixteen + ",1"},
        {sixteen + ",1", sixteen + ",1"},
        {sixteen, sixteen + ",0"},
        {sixteen + ",", sixteen + ",0"},
        {sixteen + ",yes", sixteen + ",0"},
        {sixteen + ",1," + std::string(3000, 'x'), sixteen + ",1"},
        {sixteen + ",1" + std::string(3000, '0'), sixteen + ",0"},
        {"1,2", "1,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
    };
    for (const FlagCase& c : cases) {
        value.relative = 1;
        value.FromString(c.text.c_str());
        EXPECT_EQ(Text(value), c.expected) << c.text.substr(0, 60);
    }
}

TEST(KeyValueTextTest, TransformCopyKeepsItsOwnFlag) {
    KeyValueTransform source("a");
    source.FromString("2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1,true");
    KeyValueTransform target("b");
    target.CopyValue(&source);
    EXPECT_EQ(Text(target), "2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1,0");
    std::unique_ptr<KeyValue> clone(source.Clone());
    EXPECT_EQ(Text(*clone), "2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1,1");
}

TEST(KeyValueTextTest, TagsRegisterTheirNames) {
    TagRegistry::Start();
    KeyValueTags value("tags");
    value.FromString("door,key");
    EXPECT_EQ(Text(value), "door,key");
    EXPECT_GE(TagRegistry::FindTagId("door"), 1);
    value.FromString("key");
    EXPECT_EQ(Text(value), "key");
    value.FromString(nullptr);
    EXPECT_EQ(Text(value), "<absent>");
}

TEST(KeyValueTextTest, BinaryDataBytes) {
    KeyValueBinaryData value("data");
    value.FromString("a0FF1");
    ASSERT_EQ(value.data.length, 2);
    EXPECT_EQ(value.data.data[0], 0xA0);
    EXPECT_EQ(value.data.data[1], 0xFF);
    EXPECT_EQ(value.data.read_position, 0);

    KeyValueBinaryData copy("copy");
    copy.FromString("0102030405");
    copy.CopyValue(&value);
    EXPECT_EQ(Text(copy), "a0ff");
    EXPECT_EQ(copy.data.capacity, 2);
    value.FromString("");
    EXPECT_EQ(value.data.length, 0);
    EXPECT_EQ(Text(copy), "a0ff");
}

// ---- Equals ----

TEST(KeyValueEqualsTest, ComparesTypeAndTextForms) {
    KeyValueString a("a", "same");
    KeyValueString b("b", "same");
    KeyValueFile file("c", "same");
    EXPECT_TRUE(a.Equals(&b));
    EXPECT_FALSE(a.Equals(&file));
    EXPECT_FALSE(a.Equals(nullptr));

    KeyValueFloat one("x");
    KeyValueFloat almost("y");
    one.value = 1.0f;
    almost.value = 1.0000001f;
    EXPECT_TRUE(one.Equals(&almost));

    KeyValueStageObjectReference none1("r", nullptr);
    KeyValueStageObjectReference none2("s", nullptr);
    EXPECT_FALSE(none1.Equals(&none2));
    EXPECT_FALSE(none1.Equals(&none1));

    KeyValueStage empty1("s", "");
    KeyValueStage empty2("t", "");
    EXPECT_TRUE(empty1.Equals(&empty2));
    KeyValueStage absent("u", nullptr);
    EXPECT_FALSE(empty1.Equals(&absent));
}

// ---- Binary forms ----

TEST(KeyValueBinaryTest, NumbersFollowTheSwapFlag) {
    KeyValueInteger one("i");
    one.value = 1;
    Buffer little;
    one.WriteBinary(&little.record);
    EXPECT_EQ(little.Bytes(), (std::vector<uint8_t>{1, 0, 0, 0}));
    Buffer big;
    big.record.byte_swap = 1;
    one.WriteBinary(&big.record);
    EXPECT_EQ(big.Bytes(), (std::vector<uint8_t>{0, 0, 0, 1}));

    KeyValueInteger read("r");
    read.ReadBinary(&big.record);
    EXPECT_EQ(read.value, 1);
    EXPECT_EQ(big.record.read_position, 4);

    KeyValueBoolean yes("b");
    yes.value = true;
    Buffer swapped;
    swapped.record.byte_swap = 1;
    yes.WriteBinary(&swapped.record);
    EXPECT_EQ(swapped.Bytes(), (std::vector<uint8_t>{1}));

    KeyValueFloat half("f");
    half.value = 0.5f;  // 0x3F000000
    Buffer floats;
    half.WriteBinary(&floats.record);
    EXPECT_EQ(floats.Bytes(), (std::vector<uint8_t>{0, 0, 0, 0x3F}));
}

TEST(KeyValueBinaryTest, OnlyTheLowestBitsCount) {
    Buffer two(std::vector<uint8_t>{2});
    KeyValueBoolean boolean("b");
    boolean.ReadBinary(&two.record);
    EXPECT_TRUE(boolean.value);

    std::vector<uint8_t> transform_bytes;
    for (int i = 0; i < 16; i++) {
        float f = static_cast<float>(i);
        uint8_t b[4];
        memcpy(b, &f, 4);
        transform_bytes.insert(transform_bytes.end(), b, b + 4);
    }
    transform_bytes.push_back(2);
    Buffer transform_buffer(transform_bytes);
    KeyValueTransform transform("t");
    transform.relative = 1;
    transform.ReadBinary(&transform_buffer.record);
    EXPECT_EQ(transform.relative, 0);
    EXPECT_EQ(transform.matrix[15], 15.0f);
    EXPECT_EQ(transform_buffer.record.read_position, 65);
}

TEST(KeyValueBinaryTest, DefaultFormIsTheTextAndANul) {
    KeyValueString abc("s", "abc");
    Buffer buffer;
    abc.WriteBinary(&buffer.record);
    EXPECT_EQ(buffer.Bytes(), (std::vector<uint8_t>{0x61, 0x62, 0x63, 0}));

    KeyValueStage absent("a", nullptr);
    Buffer lone;
    absent.WriteBinary(&lone.record);
    EXPECT_EQ(lone.Bytes(), (std::vector<uint8_t>{0}));

    // At the end of the data the value reads null and the position stays.
    KeyValueStage stage("s", "level.xml");
    stage.ReadBinary(&buffer.record);
    EXPECT_EQ(Text(stage), "abc");
    EXPECT_EQ(buffer.record.read_position, 4);
    stage.ReadBinary(&buffer.record);
    EXPECT_EQ(Text(stage), "<absent>");
    EXPECT_EQ(buffer.record.read_position, 4);

    // An immediate NUL reads the empty text.
    Buffer empty(std::vector<uint8_t>{0});
    stage.ReadBinary(&empty.record);
    EXPECT_EQ(Text(stage), "");
    EXPECT_EQ(empty.record.read_position, 1);

    // Text without a NUL ends at the end of the data.
    Buffer unterminated(std::vector<uint8_t>{'x', 'y'});
    stage.ReadBinary(&unterminated.record);
    EXPECT_EQ(Text(stage), "xy");
    EXPECT_EQ(unterminated.record.read_position, 2);
}

TEST(KeyValueBinaryTest, LongTextsReadBackWholeAndKeepTheFollowingDataInStep) {
    const size_t lengths[] = {2046, 2047, 2048, 5000, 70000};
    for (size_t length : lengths) {
        std::string text;
        for (size_t i = 0; i < length; i++) text += static_cast<char>('a' + i % 26);
        KeyValueString long_value("long", text.c_str());
        KeyValueInteger after("after");
        after.value = 0x01020304;
        Buffer buffer;
        long_value.WriteBinary(&buffer.record);
        after.WriteBinary(&buffer.record);
        ASSERT_EQ(buffer.record.length, static_cast<int32_t>(length + 1 + 4));

        KeyValueString read_text("r", nullptr);
        KeyValueInteger read_after("i");
        read_text.ReadBinary(&buffer.record);
        read_after.ReadBinary(&buffer.record);
        EXPECT_EQ(Text(read_text), text) << length;
        EXPECT_EQ(read_after.value, 0x01020304) << length;
        EXPECT_EQ(buffer.record.read_position, buffer.record.length) << length;
    }
}

TEST(KeyValueBinaryTest, LargeBinaryDataSurvivesTheBinaryForm) {
    std::vector<uint8_t> bytes(3000);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(i * 7);
    KeyValueBinaryData value("d");
    value.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    Buffer buffer;
    value.WriteBinary(&buffer.record);
    KeyValueBinaryData read("r");
    read.ReadBinary(&buffer.record);
    ASSERT_EQ(read.data.length, 3000);
    EXPECT_EQ(std::vector<uint8_t>(read.data.data, read.data.data + 3000), bytes);
}

struct RoundTripCase {
    KeyValueType type;
    const char* text;
    int size;  // bytes of the binary form
};

TEST(KeyValueBinaryTest, RoundTripsPerKind) {
    const RoundTripCase cases[] = {
        {KEY_VALUE_TYPE_BOOLEAN, "true", 1},
        {KEY_VALUE_TYPE_INTEGER, "-123456", 4},
        {KEY_VALUE_TYPE_FLOAT, "3.25", 4},
        {KEY_VALUE_TYPE_FLOAT2, "1,-2", 8},
        {KEY_VALUE_TYPE_FLOAT3, "1,2,3", 12},
        {KEY_VALUE_TYPE_POSITION, "4,5,6", 12},
        {KEY_VALUE_TYPE_COLOR, "0.5,0.25,0,1", 16},
        {KEY_VALUE_TYPE_QUATERNION, "0,1,0,0", 16},
        {KEY_VALUE_TYPE_TRANSFORM, "1,0,0,5,0,1,0,6,0,0,1,7,0,0,0,1,1", 65},
        {KEY_VALUE_TYPE_STRING, "text with spaces", 17},
        {KEY_VALUE_TYPE_FILE, "f.txt", 6},
        {KEY_VALUE_TYPE_STAGE, "s.xml", 6},
        {KEY_VALUE_TYPE_SCRIPT, "x = 1;", 7},
        {KEY_VALUE_TYPE_BINARY_DATA, "00ff10", 7},
    };
    const uint8_t swaps[] = {0, 1};
    for (uint8_t swap : swaps) {
        for (const RoundTripCase& c : cases) {
            std::unique_ptr<KeyValue> value(Make(c.type));
            value->FromString(c.text);
            Buffer buffer;
            buffer.record.byte_swap = swap;
            value->WriteBinary(&buffer.record);
            EXPECT_EQ(buffer.record.length, c.size) << KeyValue::GetTypeNameOf(c.type);
            std::unique_ptr<KeyValue> read(Make(c.type));
            read->ReadBinary(&buffer.record);
            EXPECT_EQ(Text(*read), c.text) << KeyValue::GetTypeNameOf(c.type) << " swap " << int(swap);
            EXPECT_EQ(buffer.record.read_position, c.size) << KeyValue::GetTypeNameOf(c.type);
        }
    }
}

TEST(KeyValueBinaryTest, CutNumbersLeaveTheValueAndEndTheData) {
    Buffer cut(std::vector<uint8_t>{1, 2});
    KeyValueInteger integer("i");
    integer.value = 9;
    integer.ReadBinary(&cut.record);
    EXPECT_EQ(integer.value, 9);
    EXPECT_EQ(cut.record.read_position, 2);

    Buffer cut_floats(std::vector<uint8_t>(15, 0));
    KeyValueColor color("c");
    color.ReadBinary(&cut_floats.record);
    EXPECT_EQ(Text(color), "1,1,1,1");
    EXPECT_EQ(cut_floats.record.read_position, 15);

    Buffer nothing;
    KeyValueBoolean boolean("b");
    boolean.value = true;
    boolean.ReadBinary(&nothing.record);
    EXPECT_TRUE(boolean.value);
}

TEST(KeyValueBinaryTest, FixedStorageIsNeverOverrun) {
    uint8_t storage[3] = {0xEE, 0xEE, 0xEE};
    dr_buffer_t fixed{};
    fixed.data = storage;
    fixed.capacity = 3;
    fixed.fixed_storage = 1;
    KeyValueInteger integer("i");
    integer.WriteBinary(&fixed);
    EXPECT_EQ(fixed.length, 0);
    KeyValueString text("s", "ab");
    text.WriteBinary(&fixed);
    EXPECT_EQ(fixed.length, 3);
    EXPECT_EQ(storage[2], 0);
}

TEST(KeyValueBinaryTest, StageObjectReferenceStoresThePUIDOnly) {
    Buffer buffer(std::vector<uint8_t>{42, 0, 0, 0});
    KeyValueStageObjectReference reference("r", nullptr);
    reference.ReadBinary(&buffer.record);
    EXPECT_EQ(reference.handle.puid, 42u);
    EXPECT_EQ(reference.GetStageObject(), nullptr);
    EXPECT_EQ(Text(reference), "<absent>");
    Buffer written;
    reference.WriteBinary(&written.record);
    EXPECT_EQ(written.Bytes(), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// ---- Clone and copy ----

TEST(KeyValueCloneTest, ClonesKeepKindNameFlagsAndValue) {
    const TextCase cases[] = {
        {KEY_VALUE_TYPE_BOOLEAN, "true", "true"},
        {KEY_VALUE_TYPE_INTEGER, "5", "5"},
        {KEY_VALUE_TYPE_FLOAT, "0.5", "0.5"},
        {KEY_VALUE_TYPE_FLOAT2, "1,2", "1,2"},
        {KEY_VALUE_TYPE_FLOAT3, "1,2,3", "1,2,3"},
        {KEY_VALUE_TYPE_POSITION, "1,2,3", "1,2,3"},
        {KEY_VALUE_TYPE_COLOR, "0,0,0,0", "0,0,0,0"},
        {KEY_VALUE_TYPE_QUATERNION, "0,0,1,0", "0,0,1,0"},
        {KEY_VALUE_TYPE_STRING, "s", "s"},
        {KEY_VALUE_TYPE_FILE, "f", "f"},
        {KEY_VALUE_TYPE_STAGE, nullptr, "<absent>"},
        {KEY_VALUE_TYPE_SCRIPT, "x", "x"},
        {KEY_VALUE_TYPE_BINARY_DATA, "beef", "beef"},
        {KEY_VALUE_TYPE_TAGS, "clone_tag", "clone_tag"},
        {KEY_VALUE_TYPE_KEY_VALUE_STORE, nullptr, "{}"},
    };
    for (const TextCase& c : cases) {
        std::unique_ptr<KeyValue> value(Make(c.type, "original"));
        value->FromString(c.input);
        value->flags = KEY_VALUE_FLAG_SAVE_STATE | KEY_VALUE_FLAG_LOCALIZED;
        std::unique_ptr<KeyValue> clone(value->Clone());
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetType(), c.type);
        EXPECT_STREQ(clone->GetName(), "original");
        EXPECT_EQ(clone->name_hash, value->name_hash);
        EXPECT_EQ(clone->flags, value->flags);
        EXPECT_EQ(Text(*clone), c.expected) << KeyValue::GetTypeNameOf(c.type);

        // CopyValue takes the value and keeps the target's own name and flags.
        std::unique_ptr<KeyValue> target(Make(c.type, "target"));
        target->flags = KEY_VALUE_FLAG_PERSISTENT;
        target->CopyValue(value.get());
        EXPECT_EQ(Text(*target), c.expected) << KeyValue::GetTypeNameOf(c.type);
        EXPECT_STREQ(target->GetName(), "target");
        EXPECT_EQ(target->flags, KEY_VALUE_FLAG_PERSISTENT);
    }
}

TEST(KeyValueCloneTest, NestedStoresLeaveNoReplicationOutOfCopiesOnly) {
    KeyValueKeyValueStore source("nested", nullptr, false);
    KeyValueInteger* kept = new KeyValueInteger("kept");
    KeyValueInteger* local = new KeyValueInteger("local");
    local->flags = KEY_VALUE_FLAG_NO_REPLICATION;
    source.store->AddKeyValue(kept);
    source.store->AddKeyValue(local);

    KeyValueKeyValueStore copy("copy", nullptr, false);
    copy.CopyValue(&source);
    ASSERT_EQ(copy.store->GetCount(), 1);
    EXPECT_STREQ(copy.store->key_values[0]->GetName(), "kept");

    std::unique_ptr<KeyValue> clone(source.Clone());
    EXPECT_EQ(static_cast<KeyValueKeyValueStore*>(clone.get())->store->GetCount(), 2);
    EXPECT_NE(static_cast<KeyValueKeyValueStore*>(clone.get())->store, source.store);
}

TEST(KeyValueCloneTest, FileHints) {
    struct HintCase {
        KeyValueType type;
        const char* filter;
        const char* folder;
    };
    const HintCase cases[] = {
        {KEY_VALUE_TYPE_INTEGER, nullptr, ""},
        {KEY_VALUE_TYPE_STRING, nullptr, ""},
        {KEY_VALUE_TYPE_FILE, "*.*", ""},
        {KEY_VALUE_TYPE_STAGE, "*.xml", "stages/"},
        {KEY_VALUE_TYPE_SCRIPT, "*.nut", ""},
        {KEY_VALUE_TYPE_ACTOR_TYPE, "*.xml", "actors/"},
        {KEY_VALUE_TYPE_BITMAP, "*.jpg;*.png;*.bms", ""},
        {KEY_VALUE_TYPE_SOUND, "*.wav;*.ogg;*.mp3", ""},
        {KEY_VALUE_TYPE_PARTICLE_EFFECT, "*.xml", "effects/"},
        {KEY_VALUE_TYPE_MODEL, "*.model", "models/"},
        {KEY_VALUE_TYPE_TAGS, nullptr, ""},
    };
    for (const HintCase& c : cases) {
        std::unique_ptr<KeyValue> value(Make(c.type));
        if (c.filter) {
            EXPECT_STREQ(value->GetFileFilter(), c.filter) << KeyValue::GetTypeNameOf(c.type);
        } else {
            EXPECT_EQ(value->GetFileFilter(), nullptr) << KeyValue::GetTypeNameOf(c.type);
        }
        EXPECT_STREQ(value->GetFileFolder(), c.folder) << KeyValue::GetTypeNameOf(c.type);
    }
}

// ---- Resources ----

// Bitmap and sound services that count references per handle.
std::map<std::string, int> references;
std::map<std::string, std::unique_ptr<int>> handles;  // one distinct address per name
int acquisitions = 0;

std::string NameOf(const void* handle) {
    for (const auto& entry : handles) {
        if (entry.second.get() == handle) return entry.first;
    }
    return "<unknown>";
}

void* Handle(const std::string& name) {
    std::unique_ptr<int>& handle = handles[name];
    if (!handle) handle.reset(new int(0));
    return handle.get();
}

dr_bitmap_t* FakeGetBitmap(const char* name) {
    acquisitions++;
    references["bitmap:" + std::string(name)]++;
    return static_cast<dr_bitmap_t*>(Handle("bitmap:" + std::string(name)));
}
void FakeIncreaseBitmap(dr_bitmap_t* bitmap, const int* amount) { references[NameOf(bitmap)] += *amount; }
void FakeReleaseBitmap(dr_bitmap_t* bitmap) { references[NameOf(bitmap)]--; }
dr_sound_t* FakeGetSound(const char* name) {
    acquisitions++;
    references["sound:" + std::string(name)]++;
    return static_cast<dr_sound_t*>(Handle("sound:" + std::string(name)));
}
void FakeAddSoundReferences(dr_sound_t* sound, const int* count) { references[NameOf(sound)] += *count; }
void FakeReleaseSound(dr_sound_t* sound) { references[NameOf(sound)]--; }

class KeyValueResourceTest : public testing::Test {
protected:
    void SetUp() override {
        references.clear();
        acquisitions = 0;
        dr_graphics_api_t* graphics = engine_.Fake(&dr_api_t::graphics);
        graphics->DR_Graphics_GetBitmap = FakeGetBitmap;
        graphics->DR_Graphics_IncreaseBitmapReferenceCount = FakeIncreaseBitmap;
        graphics->DR_Graphics_ReleaseBitmap = FakeReleaseBitmap;
        dr_audio_api_t* audio = engine_.Fake(&dr_api_t::audio);
        audio->DR_Audio_GetSound = FakeGetSound;
        audio->DR_Audio_AddSoundReferences = FakeAddSoundReferences;
        audio->DR_Audio_ReleaseSound = FakeReleaseSound;
    }

    test_support::TestEngine engine_;
};

TEST_F(KeyValueResourceTest, BitmapsHoldExactlyOneReference) {
    {
        KeyValueBitmap value("icon");
        value.FromString("ui/icon.png");
        value.FromString("ui/icon.png");
        EXPECT_EQ(acquisitions, 2);
        EXPECT_EQ(references["bitmap:ui/icon.png"], 1);
        EXPECT_EQ(Text(value), "ui/icon.png");

        value.FromString("ui/other.png");
        EXPECT_EQ(references["bitmap:ui/icon.png"], 0);
        EXPECT_EQ(references["bitmap:ui/other.png"], 1);

        KeyValueBitmap copy("copy");
        copy.CopyValue(&value);
        EXPECT_EQ(references["bitmap:ui/other.png"], 2);
        EXPECT_EQ(Text(copy), "ui/other.png");
        copy.CopyValue(&copy);
        EXPECT_EQ(references["bitmap:ui/other.png"], 2);

        std::unique_ptr<KeyValue> clone(value.Clone());
        EXPECT_EQ(references["bitmap:ui/other.png"], 3);
        EXPECT_EQ(Text(*clone), "ui/other.png");

        copy.FromString("");
        EXPECT_EQ(references["bitmap:ui/other.png"], 2);
        EXPECT_EQ(Text(copy), "");
    }
    EXPECT_EQ(references["bitmap:ui/icon.png"], 0);
    EXPECT_EQ(references["bitmap:ui/other.png"], 0);
}

TEST_F(KeyValueResourceTest, SoundsHoldExactlyOneReference) {
    {
        KeyValueSound value("hit");
        value.FromString("sfx/hit.wav");
        value.FromString("sfx/hit.wav");
        EXPECT_EQ(references["sound:sfx/hit.wav"], 1);
        EXPECT_EQ(Text(value), "sfx/hit.wav");
        std::unique_ptr<KeyValue> clone(value.Clone());
        EXPECT_EQ(references["sound:sfx/hit.wav"], 2);
        value.FromString(nullptr);
        EXPECT_EQ(references["sound:sfx/hit.wav"], 1);
        EXPECT_EQ(Text(value), "");
    }
    EXPECT_EQ(references["sound:sfx/hit.wav"], 0);
}

TEST_F(KeyValueResourceTest, HandlesSetDirectlyTakeTheirOwnReference) {
    dr_bitmap_t* bitmap = FakeGetBitmap("held.png");  // the caller's own reference
    {
        KeyValueBitmap value("b");
        value.SetBitmap(bitmap, "held.png");
        EXPECT_EQ(references["bitmap:held.png"], 2);
        EXPECT_EQ(Text(value), "held.png");
    }
    EXPECT_EQ(references["bitmap:held.png"], 1);
}

TEST(KeyValueServicesTest, MissingServicesLeaveNoResourceAndLogOnce) {
    dr_api_t* saved_dr = dr;
    dr = nullptr;
    KeyValueBitmap bitmap("b");
    bitmap.FromString("x.png");
    EXPECT_EQ(bitmap.bitmap, nullptr);
    EXPECT_EQ(Text(bitmap), "");
    dr = saved_dr;

    // Each missing service is logged on its first use only.
    KeyValueActorType actor("a");
    KeyValueModel model("m");
    KeyValueParticleEffect effect("e");
    actor.FromString("hero");
    model.FromString("ship.model");
    effect.FromString("smoke");
    LogCapture log;
    actor.FromString("villain");
    model.FromString("boat.model");
    effect.FromString("fire");
    EXPECT_EQ(actor.actor_type, nullptr);
    EXPECT_EQ(Text(actor), "");
    EXPECT_EQ(model.model, nullptr);
    EXPECT_EQ(Text(model), "");
    EXPECT_EQ(Text(effect), "<absent>");
    EXPECT_EQ(log.CountContaining("is not available"), 0);
}

}  // namespace
