#include "engine/data/key_value_store_forms.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"

#include "tests/engine/data/key_value_test_support.h"

namespace {

class KeyValueStoreFormsTest : public PopupRecordingTest {};

std::string Text(const KeyValue* value) {
    String text = value->ToString();
    return text.text ? text.text : "(absent)";
}

// "key TYPE flags text" per value, joined by " | ".
std::string Describe(const KeyValueStore& store) {
    std::string out;
    for (int i = 0; i < store.GetCount(); i++) {
        const KeyValue* value = store.GetKeyValueAt(i);
        if (!out.empty()) out += " | ";
        out += std::string(value->GetName() ? value->GetName() : "(none)") + " " + value->GetTypeName() + " " +
               std::to_string(value->flags) + " " + Text(value);
    }
    return out;
}

// A buffer to write into; released by the caller with DR_ReleaseBuffer.
dr_buffer_t* NewBuffer(bool swap) {
    dr_buffer_t* buffer = DR_CreateBuffer(0);
    buffer->length = 0;
    buffer->read_position = 0;
    buffer->byte_swap = swap ? 1 : 0;
    return buffer;
}

std::string Bytes(const dr_buffer_t* buffer) {
    std::string out;
    char hex[4];
    for (int i = 0; i < buffer->length; i++) {
        snprintf(hex, sizeof(hex), "%.2x ", buffer->data[i]);
        out += hex;
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Compact text

TEST_F(KeyValueStoreFormsTest, CompactTextOfEachShape) {
    struct Case {
        const char* name;
        void (*fill)(KeyValueStore*);
        const char* expected;
    };
    const Case kCases[] = {
        {"empty", [](KeyValueStore*) {}, "{}"},
        {"flags after the type",
         [](KeyValueStore* s) { s->SetKeyValueInteger("hp", 5)->flags = KEY_VALUE_FLAG_LOCALIZED; },
         "{{INTEGER:LOCALIZED,|Q|hp|Q|,|Q|5|Q|}}"},
        {"persistent is not written",
         [](KeyValueStore* s) { s->SetKeyValueFloat("f", 2.5f)->flags = KEY_VALUE_FLAG_PERSISTENT; },
         "{{FLOAT,|Q|f|Q|,|Q|2.5|Q|}}"},
        {"flags joined by colons",
         [](KeyValueStore* s) {
             s->SetKeyValueInteger("a", 1)->flags = 15;
             s->SetKeyValueBoolean("b", true);
         },
         "{{INTEGER:SAVE_STATE:LOCALIZED:NO_REPLICATION,|Q|a|Q|,|Q|1|Q|},{BOOLEAN,|Q|b|Q|,|Q|true|Q|}}"},
        {"absent text", [](KeyValueStore* s) { s->SetKeyValueStage("level", nullptr); },
         "{{STAGE,|Q|level|Q|,|Q||Q|}}"},
        {"escapes", [](KeyValueStore* s) { s->SetKeyValueString("s", "a\"b;c\\d|e\tf"); },
         "{{STRING,|Q|s|Q|,|Q|a|BS||Q|b|SC|c|BS||BS|d|VB|e|BS|tf|Q|}}"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        KeyValueStore store;
        c.fill(&store);
        EXPECT_STREQ(c.expected, store.ToCompactString().c_str());
    }
}

TEST_F(KeyValueStoreFormsTest, CompactTextRoundTripKeepsEveryText) {
    const char* kTexts[] = {
        "plain", "", "a\"b;c\\d", "|Q|", "|SC|", "|BS|", "|VB|", "a|b", "||", "x|", "|", "\\Q|",
        "tab\tnew\nline\rback\b", "{balanced {braces}}", "semi;colon;", "\\\\\\\"",
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        KeyValueStore store;
        store.SetKeyValueString("s", text);
        store.SetKeyValueInteger("after", 3)->flags = KEY_VALUE_FLAG_SAVE_STATE;
        String compact = store.ToCompactString();
        EXPECT_EQ(nullptr, strpbrk(compact.c_str(), ";\"\\"));

        KeyValueStore read;
        read.FromCompactString(compact.c_str());
        EXPECT_STREQ(text, read.GetKeyValueString("s", "(missing)"));
        EXPECT_EQ(3, read.GetKeyValueInteger("after", 0));
        EXPECT_EQ(static_cast<uint32_t>(KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_SAVE_STATE),
                  read.FindKeyValue("after")->flags);
        EXPECT_TRUE(Popups().empty());
    }
}

TEST_F(KeyValueStoreFormsTest, CompactTextWrittenWithoutBarCodesStillReads) {
    // Texts as they were written before '|' itself was encoded.
    struct Case {
        const char* compact;
        const char* expected;
    };
    const Case kCases[] = {
        {"{{STRING,|Q|s|Q|,|Q|a|b|Q|}}", "a|b"},
        {"{{STRING,|Q|s|Q|,|Q||BS||BS|Q||Q|}}", "\\Q|"},
        {"{{STRING,|Q|s|Q|,|Q|x|SC|y|BS||Q|z|Q|}}", "x;y\"z"},
        {"{{STRING,\"s\",\"raw \\\"quotes\\\"\"}}", "raw \"quotes\""},
        {"{{STRING,|Q|s|Q|,|Q||Q|}}", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.compact);
        KeyValueStore store;
        store.FromCompactString(c.compact);
        EXPECT_STREQ(c.expected, store.GetKeyValueString("s", "(missing)"));
        EXPECT_TRUE(Popups().empty());
    }
}

TEST_F(KeyValueStoreFormsTest, NestedStoresReadBack) {
    KeyValueStore inner;
    inner.SetKeyValueString("quote", "say \"hi\"; |ok|");
    inner.SetKeyValueInteger("n", 2)->flags = KEY_VALUE_FLAG_LOCALIZED;
    KeyValueStore middle;
    middle.AddKeyValue(new KeyValueKeyValueStore("inner", &inner, true));
    KeyValueStore outer;
    outer.AddKeyValue(new KeyValueKeyValueStore("middle", &middle, true));
    outer.SetKeyValueFloat("f", 1.5f);

    KeyValueStore read;
    read.FromCompactString(outer.ToCompactString().c_str());
    EXPECT_TRUE(Popups().empty());
    ASSERT_EQ(2, read.GetCount());
    KeyValue* read_middle = read.FindKeyValue("middle");
    ASSERT_NE(nullptr, read_middle);
    ASSERT_EQ(KEY_VALUE_TYPE_KEY_VALUE_STORE, read_middle->GetType());
    KeyValue* read_inner = static_cast<KeyValueKeyValueStore*>(read_middle)->store->FindKeyValue("inner");
    ASSERT_NE(nullptr, read_inner);
    ASSERT_EQ(KEY_VALUE_TYPE_KEY_VALUE_STORE, read_inner->GetType());
    KeyValueStore* read_inner_store = static_cast<KeyValueKeyValueStore*>(read_inner)->store;
    EXPECT_STREQ("say \"hi\"; |ok|", read_inner_store->GetKeyValueString("quote", nullptr));
    EXPECT_EQ(static_cast<uint32_t>(KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_LOCALIZED),
              read_inner_store->FindKeyValue("n")->flags);
    EXPECT_EQ(1.5f, read.GetKeyValueFloat("f", 0));
}

TEST_F(KeyValueStoreFormsTest, BrokenCompactTextStopsWithThePopupAndKeepsWhatWasRead) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case kCases[] = {
        {"{{INTEGER,\"a\",\"1\"},{STRING,\"s\",\"x}\"},{INTEGER,\"b\",\"2\"}}", "a INTEGER 1 1"},
        {"{{INTEGER,\"a\",\"1\"},{STRING,\"s\",\"x{\"},{INTEGER,\"b\",\"2\"}}", "a INTEGER 1 1"},
        {"{{INTEGER,\"9a\",\"1\"}}", ""},
        {"{{INTEGER,\"a b\",\"1\"}}", ""},
        {"{{:SAVE_STATE,\"a\",\"1\"}}", ""},
        {"{{,\"a\",\"1\"}}", ""},
        {"{x}", ""},
        {"{{INTEGER,\"a\",\"1\"}x}", "a INTEGER 1 1"},
        {"{{INTEGER}}", ""},
        {"{{INTEGER,\"a\"}}", ""},
        {"{{INTEGER,\"a\",1}}", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ClearPopups();
        KeyValueStore store;
        store.FromCompactString(c.text);
        EXPECT_EQ(c.expected, Describe(store));
        ASSERT_EQ(1u, Popups().size());
        EXPECT_EQ("Broken key value store string representation with string '" + std::string(c.text) + "'",
                  Popups()[0]);
    }
}

TEST_F(KeyValueStoreFormsTest, CompactTextEntriesThatCannotBeMadeAreDropped) {
    KeyValueStore store;
    store.SetKeyValueFloat("hp", 1.0f);
    store.FromCompactString("{{INTEGER,|Q|hp|Q|,|Q|5|Q|},{NOPE,|Q|x|Q|,|Q|1|Q|},{INTEGER:BOGUS,|Q|b|Q|,|Q|2|Q|}}");
    EXPECT_EQ("hp FLOAT 0 1 | b INTEGER 1 2", Describe(store));
    ASSERT_EQ(1u, Popups().size());
    EXPECT_EQ("KeyValue with key 'hp' already exists.", Popups()[0]);
}

TEST_F(KeyValueStoreFormsTest, TextsThatAreNoCompactTextAreIgnoredSilently) {
    const char* kTexts[] = {nullptr, "", "{}", "{", "}", "x{}", "{}x", "{{INTEGER,\"a\",\"1\""};
    for (const char* text : kTexts) {
        SCOPED_TRACE(text ? text : "(null)");
        KeyValueStore store;
        store.FromCompactString(text);
        EXPECT_EQ(0, store.GetCount());
    }
    EXPECT_TRUE(Popups().empty());

    EXPECT_FALSE(KeyValueStore::IsCompactString(nullptr));
    EXPECT_FALSE(KeyValueStore::IsCompactString("{}"));
    EXPECT_TRUE(KeyValueStore::IsCompactString("{x}"));
    EXPECT_FALSE(KeyValueStore::IsCompactString("{x"));
    EXPECT_FALSE(KeyValueStore::IsCompactString("x}"));
}

TEST_F(KeyValueStoreFormsTest, CompactValueLengthLimit) {
    struct Case {
        int letters;
        bool reads;
    };
    const Case kCases[] = {{4092, true}, {4093, false}, {10000, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.letters);
        ClearPopups();
        std::string letters(static_cast<size_t>(c.letters), 'a');
        KeyValueStore source;
        source.SetKeyValueString("s", letters.c_str());
        KeyValueStore read;
        read.FromCompactString(source.ToCompactString().c_str());
        if (c.reads) {
            EXPECT_STREQ(letters.c_str(), read.GetKeyValueString("s", ""));
            EXPECT_TRUE(Popups().empty());
        } else {
            EXPECT_EQ(0, read.GetCount());
            EXPECT_EQ(1u, Popups().size());
        }
    }
}

TEST_F(KeyValueStoreFormsTest, UnescapeStringReversesEscapeString) {
    const char* kTexts[] = {"", "plain", "\b\t\n\r\"\\", "end\\", "\\\\n"};
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        char* escaped = EscapeString(text);
        char* back = UnescapeString(escaped);
        EXPECT_STREQ(text, back);
        free(escaped);
        free(back);
    }
    // A backslash before any other character, or at the end, stays.
    char* kept = UnescapeString("C:\\dir\\");
    EXPECT_STREQ("C:\\dir\\", kept);
    free(kept);
    EXPECT_EQ(nullptr, UnescapeString(nullptr));
}

// ---------------------------------------------------------------------------------------
// Node attributes

TEST_F(KeyValueStoreFormsTest, NodeAttributesOfEachSpelling) {
    struct Case {
        const char* attribute;
        const char* value;
        const char* expected;
    };
    const Case kCases[] = {
        {"key.INTEGER:SAVE_STATE.hp", "3", "hp INTEGER 3 3"},
        {"key.FLOAT.speed", "2.5", "speed FLOAT 1 2.5"},
        {"key.FLOAT:BOGUS:LOCALIZED.x", "1", "x FLOAT 5 1"},
        {"key.STRING.s", "a\\tb\\\"c", "s STRING 1 a\tb\"c"},
        {"key.STRING.dotted.name", "v", "dotted.name STRING 1 v"},
        {"key.STAGE.level", "", "level STAGE 1 "},
        {"key.STAGE.level", nullptr, "level STAGE 1 (absent)"},
        {"key_STAGE_OBJECT_REFERENCE_target", "42", "target STAGE_OBJECT_REFERENCE 1 (absent)"},
        {"key_STAGE_level", "l1", "level STAGE 1 l1"},
        {"key_FLOAT3_pos", "1.5", "_pos FLOAT 1 1.5"},
        {"key_INTEGER_hp", "7", "hp INTEGER 1 7"},
        {"id", "n1", ""},
        {"other", "1", ""},
        {"key.FLOAT", "1", ""},
        {"key.FLOAT.", "1", ""},
        {"key_FLOAT", "1", ""},
        {"key_FLOAT_", "1", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.attribute);
        ClearPopups();
        DMNode node;
        node.AppendValue(c.attribute, c.value);
        KeyValueStore store;
        store.ReadFromNode(&node);
        EXPECT_EQ(c.expected, Describe(store));
        EXPECT_TRUE(Popups().empty());
    }
}

TEST_F(KeyValueStoreFormsTest, StageObjectReferenceAttributesTakeThePersistentId) {
    DMNode node;
    node.AppendValue("key_STAGE_OBJECT_REFERENCE_target", "42");
    node.AppendValue("key.STAGE_OBJECT_REFERENCE.other", "17xyz");
    node.AppendValue("key.STAGE_OBJECT_REFERENCE.hp", "5");
    KeyValueStore store;
    store.SetKeyValueInteger("hp", 1);
    store.ReadFromNode(&node);
    ASSERT_NE(nullptr, store.FindKeyValueStageObjectReference("target"));
    EXPECT_EQ(42u, store.FindKeyValueStageObjectReference("target")->handle.puid);
    EXPECT_EQ(17u, store.FindKeyValueStageObjectReference("other")->handle.puid);
    // Not written into the INTEGER that holds the key.
    EXPECT_EQ(1, store.GetKeyValueInteger("hp", 0));
    EXPECT_EQ(0u, store.FindKeyValue("hp")->flags);
}

TEST_F(KeyValueStoreFormsTest, NodeAttributeIntoAMatchOfAnotherTypeSetsTheMatch) {
    DMNode node;
    node.AppendValue("key.INTEGER.hp", "3");
    KeyValueStore store;
    store.SetKeyValueFloat("hp", 1.5f);
    store.ReadFromNode(&node);
    EXPECT_EQ("hp FLOAT 1 3", Describe(store));
}

TEST_F(KeyValueStoreFormsTest, InvalidAttributeTypesArePoppedUpAndSkipped) {
    DMDatabase database;
    database.SetFileName("things.xml");
    DMNode* node = database.AddArray("list")->GetOrAddNode("n1");
    node->AppendValue("key.NOPE.a", "1");
    node->AppendValue("key_INVALID_b", "1");
    node->AppendValue("key_xyz", "1");
    node->AppendValue("key.INTEGER.c", "4");
    KeyValueStore store;
    store.ReadFromNode(node);
    EXPECT_EQ("c INTEGER 1 4", Describe(store));
    ASSERT_EQ(3u, Popups().size());
    for (const std::string& popup : Popups()) {
        EXPECT_EQ("Invalid key value type in node with id 'n1' in xml 'things.xml'", popup);
    }

    ClearPopups();
    DMNode loose;
    loose.AppendValue("key.NOPE.a", "1");
    store.ReadFromNode(&loose);
    ASSERT_EQ(1u, Popups().size());
    EXPECT_EQ("Invalid key value type in node with id '' in xml '(no db)'", Popups()[0]);
}

TEST_F(KeyValueStoreFormsTest, NodeWritingWritesPersistentValuesAndReadsBack) {
    KeyValueStore store;
    store.SetKeyValueFloat("speed", 2.5f)->flags = KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_SAVE_STATE;
    store.SetKeyValueString("quote", "a \"b\"\n")->flags = KEY_VALUE_FLAG_PERSISTENT;
    store.SetKeyValueInteger("temp", 3);
    store.SetKeyValueStage("none", nullptr)->flags = KEY_VALUE_FLAG_PERSISTENT;

    DMNode node;
    node.SetValue("key.FLOAT.gone", "9");
    store.WriteToNode(&node);
    EXPECT_STREQ("2.5", node.GetValue("key.FLOAT.speed"));
    EXPECT_STREQ("a \\\"b\\\"\\n", node.GetValue("key.STRING.quote"));
    EXPECT_STREQ("", node.GetValue("key.STAGE.none"));
    EXPECT_EQ(nullptr, node.GetValue("key.INTEGER.temp"));
    EXPECT_STREQ("9", node.GetValue("key.FLOAT.gone"));  // attributes are not removed

    KeyValueStore read;
    read.ReadFromNode(&node);
    EXPECT_EQ("gone FLOAT 1 9 | speed FLOAT 1 2.5 | quote STRING 1 a \"b\"\n | none STAGE 1 ", Describe(read));
}

TEST_F(KeyValueStoreFormsTest, AttributeTextBreaksLinesFromFourValues) {
    struct Case {
        int values;
        const char* expected;
    };
    const Case kCases[] = {
        {1, "key.FLOAT:SAVE_STATE.speed=\"2.5\" "},
        {3, "key.FLOAT:SAVE_STATE.speed=\"2.5\" key.STRING.s=\"q\\\\&quot;\" "},
        {4, "key.FLOAT:SAVE_STATE.speed=\"2.5\" \n key.STRING.s=\"q\\\\&quot;\" \n "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.values);
        KeyValueStore store;
        store.SetKeyValueFloat("speed", 2.5f)->flags = KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_SAVE_STATE;
        if (c.values > 1) store.SetKeyValueString("s", "q\"")->flags = KEY_VALUE_FLAG_PERSISTENT;
        for (int i = 2; i < c.values; i++) store.SetKeyValueInteger(("t" + std::to_string(i)).c_str(), i);
        dr_buffer_t* buffer = NewBuffer(false);
        store.WriteAttributes(buffer);
        EXPECT_EQ(c.expected, std::string(reinterpret_cast<char*>(buffer->data), static_cast<size_t>(buffer->length)));
        DR_ReleaseBuffer(buffer);
    }
}

TEST_F(KeyValueStoreFormsTest, AttributeTextReadsBackThroughTheXmlReader) {
    const char* kTexts[] = {"plain",         "a\\b",        "C:\\new\\table", "q\"uote", "line\nbreak\ttab\r",
                            "back\bspace", "A &amp; B & C", "<![CDATA[x]]>",    "\\\"",    ""};
    KeyValueStore store;
    for (int i = 0; i < static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0])); i++) {
        store.SetKeyValueString(("s" + std::to_string(i)).c_str(), kTexts[i])->flags = KEY_VALUE_FLAG_PERSISTENT;
    }
    store.SetKeyValueFloat("f", 2.5f)->flags = KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_SAVE_STATE;
    dr_buffer_t* buffer = NewBuffer(false);
    BufferAppendFormat(buffer, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"a\">\n<node id=\"n\" ");
    store.WriteAttributes(buffer);
    BufferAppendFormat(buffer, "/>\n</array>\n</root>\n");

    DMDatabase database;
    bool loaded = database.LoadFromMemory(buffer->data, static_cast<size_t>(buffer->length));
    DR_ReleaseBuffer(buffer);
    ASSERT_TRUE(loaded);
    DMNode* node = database.FindNode("a", "n");
    ASSERT_NE(nullptr, node);
    KeyValueStore read;
    read.ReadFromNode(node);
    EXPECT_TRUE(Popups().empty());
    ASSERT_EQ(store.GetCount(), read.GetCount());
    for (int i = 0; i < store.GetCount(); i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(store.GetKeyValueAt(i)->GetName(), read.GetKeyValueAt(i)->GetName());
        EXPECT_EQ(Text(store.GetKeyValueAt(i)), Text(read.GetKeyValueAt(i)));
        EXPECT_EQ(store.GetKeyValueAt(i)->flags, read.GetKeyValueAt(i)->flags);
    }
}

// ---------------------------------------------------------------------------------------
// Array nodes

TEST_F(KeyValueStoreFormsTest, ArrayNodesCarryTypeFlagsAndValue) {
    KeyValueStore store;
    store.SetKeyValueInteger("hp", 5)->flags = KEY_VALUE_FLAG_PERSISTENT;
    store.SetKeyValueString("name", "a\tb")->flags = KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_LOCALIZED;
    store.SetKeyValueString("empty", "")->flags = KEY_VALUE_FLAG_PERSISTENT;
    store.SetKeyValueInteger("temp", 1);

    DMArray array;
    array.SetNodeValue("empty", "value", "old");
    array.SetNodeValue("hp", "flags", "SAVE_STATE");
    store.WriteToArray(&array);
    ASSERT_EQ(3, array.GetNodeCount());
    EXPECT_STREQ("INTEGER", array.GetNodeValue("hp", "type"));
    EXPECT_STREQ("5", array.GetNodeValue("hp", "value"));
    EXPECT_STREQ("SAVE_STATE", array.GetNodeValue("hp", "flags"));  // an old "flags" stays
    EXPECT_STREQ("PERSISTENT,LOCALIZED", array.GetNodeValue("name", "flags"));
    EXPECT_STREQ("a\\tb", array.GetNodeValue("name", "value"));
    EXPECT_EQ(nullptr, array.GetNodeValue("empty", "value"));
    EXPECT_EQ(nullptr, array.FindNode("temp"));

    KeyValueStore read;
    read.ReadFromArray(&array);
    EXPECT_EQ("empty STRING 1  | hp INTEGER 2 5 | name STRING 5 a\tb", Describe(read));
}

TEST_F(KeyValueStoreFormsTest, ArrayNodeFlagsReplaceTheValueFlags) {
    struct Case {
        const char* flags;
        uint32_t expected;
    };
    const Case kCases[] = {
        {nullptr, KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_LOCALIZED},
        {"SAVE_STATE", KEY_VALUE_FLAG_SAVE_STATE},
        {"PERSISTENT,BOGUS", KEY_VALUE_FLAG_PERSISTENT},
        {"", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.flags ? c.flags : "(none)");
        DMArray array;
        array.SetNodeValue("x", "type", "FLOAT");
        array.SetNodeValue("x", "value", "2");
        if (c.flags) array.SetNodeValue("x", "flags", c.flags);
        KeyValueStore store;
        store.SetKeyValueFloat("x", 1.0f)->flags = KEY_VALUE_FLAG_LOCALIZED;
        store.ReadFromArray(&array);
        EXPECT_EQ(c.expected, store.FindKeyValue("x")->flags);
        EXPECT_EQ(2.0f, store.GetKeyValueFloat("x", 0));
    }
}

TEST_F(KeyValueStoreFormsTest, ArrayNodesWithAnInvalidTypeArePoppedUpAndSkipped) {
    DMDatabase database;
    database.SetFileName("settings.xml");
    DMArray* array = database.AddArray("values");
    array->SetNodeValue("bad", "type", "float");
    array->SetNodeValue("missing", "value", "1");
    array->SetNodeValue("ref", "type", "STAGE_OBJECT_REFERENCE");
    array->SetNodeValue("ref", "value", "77");
    array->SetNodeValue("hp", "type", "STAGE_OBJECT_REFERENCE");
    array->SetNodeValue("hp", "value", "5");
    KeyValueStore store;
    store.SetKeyValueInteger("hp", 1);
    store.ReadFromArray(array);
    ASSERT_EQ(2u, Popups().size());
    EXPECT_EQ("Invalid key value type in node with id 'bad' in array 'values' in xml 'settings.xml'.", Popups()[0]);
    EXPECT_EQ("Invalid key value type in node with id 'missing' in array 'values' in xml 'settings.xml'.",
              Popups()[1]);
    EXPECT_EQ("hp INTEGER 0 1 | ref STAGE_OBJECT_REFERENCE 1 (absent)", Describe(store));
    EXPECT_EQ(77u, store.FindKeyValueStageObjectReference("ref")->handle.puid);
}

// ---------------------------------------------------------------------------------------
// Binary

TEST_F(KeyValueStoreFormsTest, BinaryBytesOfOneBoolean) {
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        KeyValueStore store;
        store.SetKeyValueBoolean("b", true)->flags = KEY_VALUE_FLAG_PERSISTENT;
        store.SetKeyValueInteger("skip", 4);
        dr_buffer_t* written = NewBuffer(swap);
        store.WriteBinary(written);

        dr_buffer_t* expected = NewBuffer(swap);
        KeyValueWriteUInt16(expected, 1);
        KeyValueWriteUInt8(expected, KEY_VALUE_TYPE_BOOLEAN);
        KeyValueWriteUInt8(expected, KEY_VALUE_FLAG_PERSISTENT);
        KeyValueWriteText(expected, "b");
        KeyValueWriteUInt8(expected, 1);
        EXPECT_EQ(Bytes(expected), Bytes(written));
        EXPECT_EQ(swap ? "00 01 03 01 62 00 01 " : "01 00 03 01 62 00 01 ", Bytes(written));
        DR_ReleaseBuffer(expected);
        DR_ReleaseBuffer(written);
    }
}

TEST_F(KeyValueStoreFormsTest, EmptyBinaryIsAZeroCount) {
    KeyValueStore store;
    store.SetKeyValueInteger("not_persistent", 1);
    dr_buffer_t* a = NewBuffer(false);
    dr_buffer_t* b = NewBuffer(false);
    store.WriteBinary(a);
    KeyValueStore::WriteEmptyBinary(b);
    EXPECT_EQ("00 00 ", Bytes(a));
    EXPECT_EQ("00 00 ", Bytes(b));
    DR_ReleaseBuffer(a);
    DR_ReleaseBuffer(b);
}

void FillEveryKind(KeyValueStore* store) {
    const struct {
        int type;
        const char* key;
        const char* text;
        uint32_t flags;
    } kValues[] = {
        {KEY_VALUE_TYPE_BOOLEAN, "bool", "true", 1},
        {KEY_VALUE_TYPE_INTEGER, "int", "-123456", 1 | 2},
        {KEY_VALUE_TYPE_FLOAT, "float", "2.5", 1 | 4},
        {KEY_VALUE_TYPE_FLOAT2, "f2", "1,2", 1},
        {KEY_VALUE_TYPE_FLOAT3, "f3", "1,2,3", 1},
        {KEY_VALUE_TYPE_POSITION, "pos", "4,5,6", 1},
        {KEY_VALUE_TYPE_COLOR, "color", "0.5,0.25,1,0", 1},
        {KEY_VALUE_TYPE_QUATERNION, "quat", "1,0,0.5,0", 1},
        {KEY_VALUE_TYPE_TRANSFORM, "xf", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,1", 1},
        {KEY_VALUE_TYPE_STRING, "str", "text with \"quotes\"", 1 | 8},
        {KEY_VALUE_TYPE_FILE, "file", "a/b.txt", 1},
        {KEY_VALUE_TYPE_SCRIPT, "script", "print(1);", 1},
        {KEY_VALUE_TYPE_TAGS, "tags", "red,blue", 1},
        {KEY_VALUE_TYPE_BINARY_DATA, "bytes", "00ff10", 1},
        {KEY_VALUE_TYPE_KEY_VALUE_STORE, "nested", "{{INTEGER,|Q|n|Q|,|Q|1|Q|}}", 1},
        {KEY_VALUE_TYPE_INTEGER, "transient", "5", 0},
    };
    for (const auto& v : kValues) {
        KeyValue* value = store->CreateKeyValue(v.key, v.type, v.text);
        ASSERT_NE(nullptr, value) << v.key;
        value->flags = v.flags;
    }
}

TEST_F(KeyValueStoreFormsTest, BinaryRoundTripOfEveryKindInBothByteOrders) {
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        KeyValueStore store;
        FillEveryKind(&store);
        dr_buffer_t* buffer = NewBuffer(swap);
        store.WriteBinary(buffer);

        KeyValueStore read;
        read.ReadBinaryWithFlags(buffer, KEY_VALUE_FLAG_SAVE_STATE);
        EXPECT_EQ(buffer->length, buffer->read_position);
        EXPECT_TRUE(Popups().empty());
        ASSERT_EQ(store.GetCount() - 1, read.GetCount());
        for (int i = 0; i < read.GetCount(); i++) {
            const KeyValue* original = store.GetKeyValueAt(i);
            const KeyValue* copy = read.GetKeyValueAt(i);
            SCOPED_TRACE(original->GetName());
            EXPECT_STREQ(original->GetName(), copy->GetName());
            EXPECT_EQ(original->GetType(), copy->GetType());
            EXPECT_EQ(Text(original), Text(copy));
            EXPECT_EQ(original->flags | KEY_VALUE_FLAG_SAVE_STATE, copy->flags);
        }
        DR_ReleaseBuffer(buffer);
    }
}

TEST_F(KeyValueStoreFormsTest, BinaryReadingGoesIntoMatchesAndPassesOverOtherTypes) {
    KeyValueStore source;
    source.SetKeyValueInteger("a", 7)->flags = KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_LOCALIZED;
    source.SetKeyValueString("s", "text")->flags = KEY_VALUE_FLAG_PERSISTENT;
    source.SetKeyValueColor("c", 0, 0, 0, 0)->flags = KEY_VALUE_FLAG_PERSISTENT;
    source.SetKeyValueFloat("z", 3.0f)->flags = KEY_VALUE_FLAG_PERSISTENT;
    dr_buffer_t* buffer = NewBuffer(false);
    source.WriteBinary(buffer);

    KeyValueStore store;
    store.SetKeyValueInteger("a", 1);
    store.SetKeyValueFloat("s", 9.0f);
    store.SetKeyValueBoolean("c", true);
    store.ReadBinary(buffer);
    EXPECT_EQ("a INTEGER 5 7 | s FLOAT 0 9 | c BOOLEAN 0 true | z FLOAT 1 3", Describe(store));
    EXPECT_TRUE(Popups().empty());
    DR_ReleaseBuffer(buffer);
}

TEST_F(KeyValueStoreFormsTest, BinaryValuesWithoutKeyReadBackWithoutKey) {
    KeyValueStore source;
    for (int i = 0; i < 2; i++) {
        KeyValueInteger* value = new KeyValueInteger(nullptr);
        value->value = i + 1;
        value->flags = KEY_VALUE_FLAG_PERSISTENT;
        source.AddKeyValue(value);
    }
    dr_buffer_t* buffer = NewBuffer(false);
    source.WriteBinary(buffer);
    KeyValueStore read;
    read.ReadBinary(buffer);
    EXPECT_EQ("(none) INTEGER 1 1 | (none) INTEGER 1 2", Describe(read));
    DR_ReleaseBuffer(buffer);
}

TEST_F(KeyValueStoreFormsTest, BinaryWithAnUnknownTypeStopsThere) {
    const int kTypes[] = {0, 25, 200};
    for (int type : kTypes) {
        SCOPED_TRACE(type);
        ClearPopups();
        dr_buffer_t* buffer = NewBuffer(false);
        KeyValueWriteUInt16(buffer, 3);
        KeyValueWriteUInt8(buffer, KEY_VALUE_TYPE_INTEGER);
        KeyValueWriteUInt8(buffer, 0);
        KeyValueWriteText(buffer, "a");
        KeyValueWriteUInt32(buffer, 11);
        KeyValueWriteUInt8(buffer, static_cast<uint8_t>(type));
        KeyValueWriteUInt8(buffer, 0);
        KeyValueWriteText(buffer, "b");
        KeyValueWriteUInt32(buffer, 12);
        KeyValueWriteUInt8(buffer, KEY_VALUE_TYPE_INTEGER);
        KeyValueWriteUInt8(buffer, 0);
        KeyValueWriteText(buffer, "c");
        KeyValueWriteUInt32(buffer, 13);
        KeyValueStore store;
        store.ReadBinary(buffer);
        EXPECT_EQ("a INTEGER 1 11", Describe(store));
        ASSERT_EQ(1u, Popups().size());
        EXPECT_EQ("Invalid key value type " + std::to_string(type) + " in key value store binary data.", Popups()[0]);
        DR_ReleaseBuffer(buffer);
    }
}

TEST_F(KeyValueStoreFormsTest, BinaryCutAnywhereNeverReadsPastTheEnd) {
    KeyValueStore store;
    FillEveryKind(&store);
    dr_buffer_t* whole = NewBuffer(true);
    store.WriteBinary(whole);
    for (int length = 0; length < whole->length; length++) {
        SCOPED_TRACE(length);
        ClearPopups();
        // An exactly sized copy, so that any read past the cut is caught.
        dr_buffer_t* cut = DR_CreateBuffer(length);
        if (length > 0) memcpy(cut->data, whole->data, static_cast<size_t>(length));
        cut->length = length;
        cut->read_position = 0;
        cut->byte_swap = 1;
        KeyValueStore read;
        read.ReadBinary(cut);
        EXPECT_LE(cut->read_position, cut->length);
        EXPECT_LT(read.GetCount(), store.GetCount() - 1);
        EXPECT_EQ(1u, Popups().size());
        // Every value read is a complete one.
        for (int i = 0; i < read.GetCount(); i++) {
            EXPECT_EQ(Text(store.GetKeyValueAt(i)), Text(read.GetKeyValueAt(i)));
        }
        DR_ReleaseBuffer(cut);
    }
    DR_ReleaseBuffer(whole);
}

// The fuzz target's seeds: a mode byte (bit 0 compact text, bit 1 byte-swapped binary) and
// the form. Written to the directory named by KEY_VALUE_SEED_DIR when it is set.
// Every reader, into a store large enough to be looked up through an index: each entry
// goes to the first value of its key, as in a small store.
TEST_F(KeyValueStoreFormsTest, ReadersIntoALargeStoreFindTheFirstValueOfEachKey) {
    auto make_store = [](KeyValueStore* store) {
        for (int i = 0; i < 40; i++) store->SetKeyValueInteger(("k" + std::to_string(i)).c_str(), i);
        KeyValueFloat* second = new KeyValueFloat("k5");  // a second k5, never found
        second->value = 0.5f;
        store->AddKeyValue(second);
    };
    auto describe = [](const KeyValueStore& store, std::initializer_list<int> indices) {
        std::string out;
        for (int i : indices) {
            const KeyValue* value = store.GetKeyValueAt(i);
            out += std::string(out.empty() ? "" : " | ") + value->GetName() + " " + value->GetTypeName() + " " +
                   std::to_string(value->flags) + " " + Text(value);
        }
        return out;
    };

    KeyValueStore compact;
    make_store(&compact);
    compact.FromCompactString(
        "{{INTEGER,|Q|k5|Q|,|Q|50|Q|},{BOOLEAN,|Q|new|Q|,|Q|true|Q|},{INTEGER,|Q|new|Q|,|Q|2|Q|}}");
    ASSERT_EQ(42, compact.GetCount());
    EXPECT_EQ("k5 INTEGER 0 5 | k5 FLOAT 0 0.5 | new BOOLEAN 1 true", describe(compact, {5, 40, 41}));
    ASSERT_EQ(2u, Popups().size());
    EXPECT_EQ("KeyValue with key 'k5' already exists.", Popups()[0]);
    EXPECT_EQ("KeyValue with key 'new' already exists.", Popups()[1]);

    KeyValueStore source;
    source.SetKeyValueInteger("k5", 55)->flags = KEY_VALUE_FLAG_PERSISTENT;
    source.SetKeyValueFloat("k8", 8.5f)->flags = KEY_VALUE_FLAG_PERSISTENT;
    source.SetKeyValueBoolean("fresh", true)->flags = KEY_VALUE_FLAG_PERSISTENT;
    dr_buffer_t* buffer = NewBuffer(false);
    source.WriteBinary(buffer);
    KeyValueStore binary;
    make_store(&binary);
    binary.ReadBinary(buffer);
    DR_ReleaseBuffer(buffer);
    ASSERT_EQ(42, binary.GetCount());
    EXPECT_EQ("k5 INTEGER 1 55 | k8 INTEGER 0 8 | k5 FLOAT 0 0.5 | fresh BOOLEAN 1 true",
              describe(binary, {5, 8, 40, 41}));

    DMArray array;
    array.SetNodeValue("k5", "type", "INTEGER");
    array.SetNodeValue("k5", "value", "56");
    array.SetNodeValue("added", "type", "INTEGER");
    array.SetNodeValue("added", "value", "1");
    array.SetNodeValue("added2", "type", "STAGE_OBJECT_REFERENCE");
    KeyValueStore from_array;
    make_store(&from_array);
    from_array.ReadFromArray(&array);
    ASSERT_EQ(43, from_array.GetCount());
    EXPECT_EQ("k5 INTEGER 1 56 | k5 FLOAT 0 0.5 | added INTEGER 1 1", describe(from_array, {5, 40, 41}));
    EXPECT_STREQ("added2", from_array.GetKeyValueAt(42)->GetName());

    DMNode node;
    node.AppendValue("key.INTEGER.k5", "57");
    node.AppendValue("key.INTEGER.k39", "390");
    node.AppendValue("key.INTEGER.late", "3");
    node.AppendValue("key.FLOAT.late", "4");
    KeyValueStore from_node;
    make_store(&from_node);
    from_node.ReadFromNode(&node);
    ASSERT_EQ(42, from_node.GetCount());
    EXPECT_EQ("k5 INTEGER 1 57 | k39 INTEGER 1 390 | k5 FLOAT 0 0.5 | late INTEGER 1 4",
              describe(from_node, {5, 39, 40, 41}));
}

TEST_F(KeyValueStoreFormsTest, FuzzSeedsReadAsIntended) {
    struct Seed {
        std::string file_name;
        std::string bytes;
        int values;
        bool broken;
    };
    std::vector<Seed> seeds;
    for (bool swap : {false, true}) {
        KeyValueStore store;
        FillEveryKind(&store);
        dr_buffer_t* buffer = NewBuffer(swap);
        store.WriteBinary(buffer);
        std::string body(reinterpret_cast<char*>(buffer->data), static_cast<size_t>(buffer->length));
        DR_ReleaseBuffer(buffer);
        seeds.push_back({swap ? "binary_swapped.bin" : "binary.bin", std::string(1, swap ? '\2' : '\0') + body,
                         store.GetCount() - 1, false});
        if (!swap) seeds.push_back({"binary_cut.bin", std::string(1, '\0') + body.substr(0, body.size() / 2), 0, true});
    }
    KeyValueStore inner;
    inner.SetKeyValueString("s", "a\"b;c\\d|e");
    KeyValueStore outer;
    outer.AddKeyValue(new KeyValueKeyValueStore("nested", &inner, true));
    outer.SetKeyValueColor("tint", 1, 0, 0, 1)->flags = KEY_VALUE_FLAG_SAVE_STATE;
    seeds.push_back({"compact.txt", "\1" + std::string(outer.ToCompactString().c_str()), 2, false});
    seeds.push_back({"compact_broken.txt", "\1{{INTEGER,|Q|a|Q|,|Q|1|Q|},{STRING,|Q|s|Q|,|Q|x}|Q|}}", 1, true});

    const char* directory = getenv("KEY_VALUE_SEED_DIR");
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.file_name);
        ClearPopups();
        KeyValueStore store;
        const std::string body = seed.bytes.substr(1);
        if (seed.bytes[0] & 1) {
            store.FromCompactString(body.c_str());
        } else {
            dr_buffer_t* buffer = DR_CreateBuffer(static_cast<int32_t>(body.size()));
            memcpy(buffer->data, body.data(), body.size());
            buffer->length = static_cast<int32_t>(body.size());
            buffer->read_position = 0;
            buffer->byte_swap = (seed.bytes[0] & 2) ? 1 : 0;
            store.ReadBinary(buffer);
            DR_ReleaseBuffer(buffer);
        }
        if (!seed.broken) {
            EXPECT_EQ(seed.values, store.GetCount());
        }
        EXPECT_EQ(seed.broken, !Popups().empty());
        if (directory) {
            FILE* file = fopen((std::string(directory) + "/" + seed.file_name).c_str(), "wb");
            ASSERT_NE(nullptr, file);
            fwrite(seed.bytes.data(), 1, seed.bytes.size(), file);
            fclose(file);
        }
    }
}

}  // namespace
