#include "engine/data/database_writer.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/scrambled_text.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/project_resources.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"

namespace {

// The in-memory files serve the tests that only read; saving goes through the real file
// system (DatabaseFileTest). Only paths with a scheme open: there are no search paths here.
std::map<std::string, std::string>& g_files = test_support::MemoryFiles().files;
int& g_open_files = test_support::MemoryFiles().open_files;

const char* FakeCall(const char*, const char*) { return "CONTINUE"; }
bool FakeDeveloperMode() { return false; }

// A text for comparisons; "<null>" for null.
std::string S(const char* text) { return text ? text : "<null>"; }

std::string Text(const dr_buffer_t* buffer) {
    return std::string(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->length));
}

std::string Serialize(const DMDatabase& database) {
    dr_buffer_t* buffer = database.SerializeToXml();
    if (!buffer) return "<no buffer>";
    std::string text = Text(buffer);
    DR_ReleaseBuffer(buffer);
    return text;
}

std::string Golden(const char* name) { return SourceTreeFile("tests/engine/data/golden", name); }

bool HasMessage(const std::string& text) { return test_support::CountTexts(text) > 0; }

class DatabaseWriterTest : public testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages()
            .Set(&dr_api_t::DR_Call, FakeCall)
            .Set(&dr_api_t::DR_IsDeveloperModeEnabled, FakeDeveloperMode);
        test_support::UseMemoryFiles(engine_);
        test_support::MemoryFiles().scheme_required = true;
    }
    void TearDown() override {
        EXPECT_EQ(g_open_files, 0);
    }

    test_support::TestEngine engine_;
};

// Saving on the real file system, in fresh directories: user:// is the directory user,
// res:// the directory res. No file may stay open after a test.
class DatabaseFileTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        DRI_SetOpenFileTracking(true);
    }
    void TearDown() override {
        EXPECT_TRUE(fs_test::ListToVector(DRI_GetOpenFilePaths()).empty());
        fs_test::FileSystemTest::TearDown();
    }

    // The native file of a "user://" path.
    std::string Native(const std::string& user_path) { return user + "/" + user_path.substr(7); }
    // The content of a "user://" file; "<missing>" when there is none.
    std::string Saved(const std::string& user_path) { return fs_test::ReadNative(Native(user_path)); }
    static bool Said(const std::string& text) { return fs_test::CountMessages(text) > 0; }
    static bool NothingSaid() { return test_support::Messages().empty(); }
};

// The database of golden/layout.xml: attributes, short and long nodes, bodies, an empty
// node and an empty array.
void BuildLayout(DMDatabase* database) {
    DMArray* items = database->AddArray("items");
    items->SetAttribute("kind", "loot");
    items->SetAttribute("order", "2");
    items->SetNodeValue("a", "hp", "3");
    DMNode* five = items->GetOrAddNode("five");
    for (const char* key : {"a", "b", "c", "d"}) five->SetValueFormat(key, "%d", int(key[0] - 'a' + 1));
    DMNode* six = items->GetOrAddNode("six");
    for (const char* key : {"a", "b", "c", "d", "e"}) six->SetValueFormat(key, "%d", int(key[0] - 'a' + 1));
    items->AppendNode();
    items->SetNodeValue("t", "DATA", "Hello world");
    items->SetNodeValue("c", "CDATA", "<b>x</b>");
    DMNode* long_body = items->GetOrAddNode("lb");
    for (const char* key : {"a", "b", "c", "d"}) long_body->SetValueFormat(key, "%d", int(key[0] - 'a' + 1));
    long_body->SetValue("DATA", "text");
    database->AddArray("empty");
}

void BuildEscapes(DMDatabase* database) {
    DMArray* array = database->AddArray("say \"hi\"");
    array->SetAttribute("note", "a&b");
    array->SetNodeValue("esc", "v", "a\"b&c<d>e\\f\ng\th\r");
    array->SetNodeValue("esc", "w", "x![CDATA[y");
    array->SetNodeValue("esc", "u", "&quot;");
    // Markup cannot be a node's text; the value is written as a pair.
    array->SetNodeValue("d", "DATA", "<tag>");
}

TEST_F(DatabaseFileTest, WritesTheGoldenFiles) {
    struct Case {
        const char* golden;
        void (*build)(DMDatabase*);
    } cases[] = {
        {"empty.xml", [](DMDatabase*) {}},
        {"layout.xml", BuildLayout},
        {"escapes.xml", BuildEscapes},
    };
    for (const Case& c : cases) {
        const std::string golden = Golden(c.golden);
        ASSERT_FALSE(golden.empty()) << c.golden;
        DMDatabase database;
        c.build(&database);
        EXPECT_EQ(Serialize(database), golden) << c.golden;

        // The saved file holds the same bytes, and reads back as the same database.
        const std::string path = std::string("user://") + c.golden;
        ASSERT_TRUE(database.Save(path.c_str(), 0)) << c.golden;
        EXPECT_EQ(Saved(path), golden) << c.golden;
        DMDatabase loaded;
        ASSERT_TRUE(loaded.Load(path.c_str())) << c.golden;
        EXPECT_TRUE(loaded.Equals(&database)) << c.golden;
    }
    EXPECT_EQ(Golden("empty.xml").size(), 59u);
    EXPECT_TRUE(NothingSaid());
}

TEST_F(DatabaseFileTest, EveryTextSurvivesSaveAndLoad) {
    const std::string texts[] = {
        "plain",
        "",
        "say \"hi\"",
        "a&b",
        "&amp;",
        "&quot;",
        "&amp;quot;",
        "<tag attr=\"1\"/>",
        "back\\slash",
        "trailing\\",
        "\\\"",
        "\\\\\"",
        "\\n is not a line feed",
        "line\nbreak",
        "cr\r\nlf\n",
        "tab\there",
        "![CDATA[x]]>",
        "]]>",
        "<!-- not a comment -->",
        "\xe9t\xe9 \xff\x80",
        "   ",
        "  spaced  ",
        "a=b c>d /> ?>",
    };
    for (const std::string& text : texts) {
        const char* t = text.c_str();
        DMDatabase database;
        DMArray* array = database.AddArray(t);
        array->SetAttribute("attr", t);
        array->SetNodeValue(t, "v", t);
        array->SetNodeValue("data", "DATA", t);
        array->SetNodeValue("cdata", "CDATA", t);
        DMNode* both = array->GetOrAddNode("both");
        both->AppendValue("CDATA", t);
        both->AppendValue("DATA", t);

        ASSERT_TRUE(database.Save("user://round.xml", 0)) << text;
        DMDatabase loaded;
        ASSERT_TRUE(loaded.Load("user://round.xml")) << text << "\n" << Saved("user://round.xml");
        ASSERT_EQ(loaded.GetArrayCount(), 1) << text;
        DMArray* read = loaded.GetArrayAt(0);
        EXPECT_EQ(S(read->GetId()), text);
        EXPECT_EQ(S(read->GetAttribute("attr")), text);
        ASSERT_NE(read->FindNode(t), nullptr) << text;
        EXPECT_EQ(S(read->GetNodeValue(t, "v")), text);
        EXPECT_EQ(S(read->GetNodeValue("data", "DATA")), text);
        EXPECT_EQ(S(read->GetNodeValue("cdata", "CDATA")), text);
        DMNode* read_both = read->FindNode("both");
        ASSERT_NE(read_both, nullptr);
        EXPECT_EQ(S(read_both->GetValue("CDATA")), text);
        EXPECT_EQ(S(read_both->GetValue("DATA")), text);
        EXPECT_TRUE(loaded.Equals(&database)) << text;

        // load -> save -> load changes nothing.
        const std::string first = Saved("user://round.xml");
        ASSERT_TRUE(loaded.Save("user://round.xml", 0)) << text;
        EXPECT_EQ(Saved("user://round.xml"), first) << text;
    }
    EXPECT_TRUE(NothingSaid());
}

TEST_F(DatabaseFileTest, KeysThatCannotBeReadBackAreReportedAndLeftOut) {
    struct Case {
        const char* key;
        bool reported;
        bool written;
    } cases[] = {
        {"name", false, true},
        {"x-1.y_2", false, true},
        {"1abc", true, false},     // a digit first cannot be read back
        {"has space", true, false},
        {"", true, false},
        {"ns:attr", true, true},   // reported, but the reader takes it
        {"_under", true, true},
    };
    for (const Case& c : cases) {
        test_support::ClearMessages();
        DMDatabase database;
        database.SetNodeValue("arr", "n", c.key, "v");
        ASSERT_TRUE(database.Save("user://keys.xml", 0)) << c.key;
        const std::string report = std::string("DMDatabase: invalid value key '") + c.key +
                                   "' in node 'n' of array 'arr'. Key names need to start with a-z or A-Z.";
        EXPECT_EQ(Said(report), c.reported) << c.key;

        DMDatabase loaded;
        ASSERT_TRUE(loaded.Load("user://keys.xml")) << c.key;
        EXPECT_EQ(loaded.GetNodeValue("arr", "n", c.key) != nullptr, c.written) << c.key;
        EXPECT_STREQ(loaded.GetNodeValue("arr", "n", "id"), "n");
    }
}

TEST_F(DatabaseFileTest, SaveWritesWholeFilesOrLeavesTheOldOne) {
    const std::string old_text = "old content";
    DMDatabase database;
    BuildLayout(&database);
    const std::string text = Serialize(database);

    // Success: the file holds the text and nothing else is left beside it.
    fs_test::WriteNative(Native("user://a.xml"), old_text);
    const std::vector<std::string> names = fs_test::DirectoryNames(user);
    EXPECT_TRUE(database.SaveToFile("user://a.xml", 0));
    EXPECT_EQ(Saved("user://a.xml"), text);
    EXPECT_EQ(fs_test::DirectoryNames(user), names);

    // The text cannot be written in full (the disk is full): the old file is untouched and
    // no part of the new text is left anywhere.
    fs_test::WriteNative(Native("user://b.xml"), old_text);
    bool saved = true;
    {
        fs_test::FileSizeLimit limit(100);
        ASSERT_TRUE(limit.Active());
        saved = database.SaveToFile("user://b.xml", 0);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(Saved("user://b.xml"), old_text);
    EXPECT_TRUE(Said("Unable to open file 'user://b.xml' for writing."));

    // Files that cannot be written at all.
    fs_test::MakeDirectories(Native("user://c.xml"));
    fs_test::WriteNative(res + "/f.xml", old_text);
    struct Case {
        const char* path;
        std::string native;  // what is there before and after
        std::string before;
        const char* message;
    } cases[] = {
        // The target is a directory (it stays one, see below).
        {"user://c.xml", Native("user://c.xml/x"), "<missing>", "Unable to open file 'user://c.xml' for writing."},
        {"user://missing/e.xml", Native("user://missing/e.xml"), "<missing>",
         "Unable to open file 'user://missing/e.xml' for writing."},
        {"res://f.xml", res + "/f.xml", old_text, "Unable to open file 'res://f.xml' for writing."},
        {"cache://missing/g.xml", user + "/cache/missing/g.xml", "<missing>",
         "Unable to open file 'cache://missing/g.xml' for writing. The filename needs to be absolute file system "
         "target such as res://data/file.xml."},
    };
    for (const Case& c : cases) {
        test_support::ClearMessages();
        EXPECT_FALSE(database.SaveToFile(c.path, 0)) << c.path;
        EXPECT_EQ(fs_test::ReadNative(c.native), c.before) << c.path;
        EXPECT_TRUE(Said(c.message)) << c.path;
    }
    EXPECT_TRUE(fs_test::IsDirectory(Native("user://c.xml")));
    EXPECT_EQ(fs_test::DirectoryNames(user), (std::vector<std::string>{"a.xml", "b.xml", "c.xml", "cache",
                                                                       "documents", "logs"}));
    EXPECT_EQ(fs_test::DirectoryNames(res), std::vector<std::string>{"f.xml"});
}

TEST_F(DatabaseFileTest, RelativePathsSaveWhereTheSearchPathsFindThem) {
    fs_test::MakeDirectories(user + "/documents/mods/a");
    fs_test::WriteNative(user + "/documents/mods/a/items.xml", "old");
    fs_test::WriteNative(res + "/items.xml", "resource");
    fs_test::WriteNative(res + "/base.xml", "resource");
    DR_FileSystem_AddSearchPath("docs://mods/a/", false);
    DR_FileSystem_AddSearchPath("res://", false);
    DMDatabase database;
    database.SetNodeValue("a", "n", "k", "v");
    ASSERT_TRUE(database.Save("items.xml", 0));
    EXPECT_EQ(fs_test::ReadNative(user + "/documents/mods/a/items.xml"), Serialize(database));
    EXPECT_EQ(fs_test::DirectoryNames(user + "/documents/mods/a"), std::vector<std::string>{"items.xml"});
    EXPECT_EQ(fs_test::ReadNative(res + "/items.xml"), "resource");

    // A relative name no search path holds is never created, and one that only a resource
    // search path holds is not written.
    EXPECT_FALSE(database.Save("other.xml", 0));
    EXPECT_TRUE(Said(
        "Unable to open file 'other.xml' for writing. The filename needs to be absolute file system target such "
        "as res://data/file.xml."));
    EXPECT_FALSE(database.Save("base.xml", 0));
    EXPECT_EQ(fs_test::ReadNative(res + "/base.xml"), "resource");
    EXPECT_EQ(fs_test::DirectoryNames(res), (std::vector<std::string>{"base.xml", "items.xml"}));
}

TEST_F(DatabaseFileTest, FailedLoadIsNotSavedOverItsFile) {
    DataManager manager(false);
    const std::string broken = "<?xml version=\"1.0\"?><root><array id=\"hero\"><node id=\"gold\" v=\"90\"";
    fs_test::WriteNative(Native("user://profile.xml"), broken);

    DMDatabase* profile = manager.GetDatabase("user://profile.xml");
    ASSERT_EQ(profile->GetArrayCount(), 0);
    profile->SetNodeValue("hero", "gold", "v", "0");
    EXPECT_FALSE(profile->Save("user://profile.xml", 0));
    EXPECT_EQ(Saved("user://profile.xml"), broken);
    EXPECT_TRUE(Said("DMDatabase: 'user://profile.xml' failed to load; not saving over the file 'user://profile.xml'."));

    // Elsewhere it can be saved.
    EXPECT_TRUE(profile->Save("user://profile-copy.xml", 0));

    // Once the file reads again, saving works.
    DMDatabase good;
    good.SetNodeValue("items", "sword", "damage", "7");
    ASSERT_TRUE(good.Save("user://good.xml", 0));
    fs_test::WriteNative(Native("user://profile.xml"), Saved("user://good.xml"));
    profile->Reload();
    EXPECT_EQ(profile->GetArrayCount(), 1);
    EXPECT_TRUE(profile->Save("user://profile.xml", 0));

    // A file that does not exist yet has nothing to lose: the new database is saved.
    DMDatabase* fresh = manager.GetDatabase("user://new.xml");
    fresh->SetNodeValue("a", "n", "k", "v");
    EXPECT_TRUE(fresh->Save("user://new.xml", 0));
    DMDatabase check;
    ASSERT_TRUE(check.Load("user://new.xml"));
    EXPECT_STREQ(check.GetNodeValue("a", "n", "k"), "v");
}

TEST_F(DatabaseFileTest, EmptyNodesSurviveLoadSaveLoad) {
    const std::string source =
        "<?xml version=\"1.0\"?>\n<root>\n"
        "<array id=\"a\">\n"
        "<node/>\n"
        "<node id=\"x\" v=\"1\"/>\n"
        "<node />\n"
        "<node></node>\n"
        "<node id=\"y\">text</node>\n"
        "<node/>\n"
        "<node id=\"l\" a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\"/>\n"
        "<node/>\n"
        "</array>\n"
        "<array id=\"only\"><node/><node/></array>\n"
        "</root>\n";
    fs_test::WriteNative(Native("user://source.xml"), source);
    DMDatabase loaded;
    ASSERT_TRUE(loaded.Load("user://source.xml"));
    ASSERT_TRUE(loaded.Save("user://copy.xml", 0));
    const std::string saved = Saved("user://copy.xml");
    DMDatabase again;
    ASSERT_TRUE(again.Load("user://copy.xml")) << saved;

    // Empty nodes are written self-closing, one line each.
    size_t empty_lines = 0;
    for (size_t at = saved.find("\t\t<node />\n"); at != std::string::npos; at = saved.find("\t\t<node />\n", at + 1)) {
        empty_lines++;
    }
    EXPECT_EQ(empty_lines, 7u) << saved;
    EXPECT_EQ(saved.find("></node>"), std::string::npos) << saved;

    for (const DMDatabase* database : {&loaded, &again}) {
        ASSERT_EQ(database->GetArrayCount(), 2);
        DMArray* a = database->FindArray("a");
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->GetNodeCount(), 8);
        EXPECT_EQ(a->GetNodeIndex("x"), 1);
        EXPECT_EQ(a->GetNodeIndex("y"), 4);
        EXPECT_EQ(a->GetNodeIndex("l"), 6);
        for (int index : {0, 2, 3, 5, 7}) {
            EXPECT_EQ(a->GetNodeAt(index)->GetId(), nullptr) << index;
            EXPECT_EQ(a->GetNodeAt(index)->GetValueCount(), 0) << index;
        }
        EXPECT_STREQ(a->GetNodeValueAt(4, "DATA"), "text");
        EXPECT_STREQ(a->GetNodeValueAt(6, "e"), "5");
        EXPECT_EQ(database->GetNodeCount("only"), 2);
    }
    EXPECT_TRUE(again.Equals(&loaded));
    EXPECT_TRUE(NothingSaid());

    // Saving what was read back changes nothing.
    ASSERT_TRUE(again.Save("user://copy.xml", 0));
    EXPECT_EQ(Saved("user://copy.xml"), saved);
}

TEST_F(DatabaseFileTest, ScrambledSaveReadsBack) {
    DMDatabase database;
    BuildEscapes(&database);
    const std::string text = Serialize(database);
    ASSERT_TRUE(database.SaveToFile("user://s.xml", DM_SAVE_SCRAMBLED));
    const std::string file = Saved("user://s.xml");
    ASSERT_EQ(file.size(), text.size() + DR_SCRAMBLED_HEADER_SIZE);
    EXPECT_TRUE(IsScrambledDatabaseText(file.data(), file.size()));
    EXPECT_EQ(file.find("esc"), std::string::npos);

    DMDatabase loaded;
    ASSERT_TRUE(loaded.Load("user://s.xml"));
    EXPECT_TRUE(loaded.Equals(&database));
}

TEST_F(DatabaseFileTest, SaveTakesXmlPathsOnly) {
    DMDatabase database;
    database.SetNodeValue("a", "n", "k", "v");
    EXPECT_TRUE(database.Save("user://upper.XML", 0));
    EXPECT_EQ(Saved("user://upper.XML"), Serialize(database));

    EXPECT_FALSE(database.Save("user://table.csv", 0));
    EXPECT_FALSE(fs_test::Exists(Native("user://table.csv")));
    EXPECT_TRUE(Said("Unknown database file type 'user://table.csv'.\nSupported formats are: .csv .xml"));

    test_support::ClearMessages();
    EXPECT_FALSE(database.Save(".xm", 0));
    EXPECT_FALSE(database.Save(nullptr, 0));
    EXPECT_TRUE(NothingSaid());
}

TEST_F(DatabaseWriterTest, LoadsCsvFilesAsOneArray) {
    g_files["res://monsters.csv"] = "name;hp\nimp;3\norc;7\n";
    g_files["res://UPPER.CSV"] = "a\r\nb\r\n";
    g_files["res://shifted.csv"] = "a;b\n1;2;3\n4;5\n";
    g_files["res://nocolumn.csv"] = "text";

    DMDatabase monsters;
    ASSERT_TRUE(monsters.Load("res://monsters.csv"));
    ASSERT_EQ(monsters.GetArrayCount(), 1);
    DMArray* array = monsters.GetArrayAt(0);
    EXPECT_EQ(array->GetId(), nullptr);
    EXPECT_EQ(array->GetAttributeCount(), 0);
    ASSERT_EQ(array->GetNodeCount(), 2);
    const char* expected[2][2] = {{"imp", "3"}, {"orc", "7"}};
    for (int i = 0; i < 2; i++) {
        DMNode* node = array->GetNodeAt(i);
        EXPECT_EQ(node->GetId(), nullptr);
        ASSERT_EQ(node->GetValueCount(), 2);
        EXPECT_STREQ(node->GetKeyAt(0), "name");
        EXPECT_STREQ(node->GetKeyAt(1), "hp");
        EXPECT_STREQ(node->GetValue("name"), expected[i][0]);
        EXPECT_STREQ(node->GetValue("hp"), expected[i][1]);
    }
    EXPECT_TRUE(HasMessage("1 CSV Arrays loaded with total 2 nodes."));

    DMDatabase upper;
    ASSERT_TRUE(upper.Load("res://UPPER.CSV"));
    EXPECT_STREQ(upper.GetArrayAt(0)->GetNodeValueAt(0, "a"), "b");

    // Rows do not re-align: the extra field of the first row starts the second node.
    DMDatabase shifted;
    ASSERT_TRUE(shifted.Load("res://shifted.csv"));
    DMArray* rows = shifted.GetArrayAt(0);
    ASSERT_EQ(rows->GetNodeCount(), 3);
    EXPECT_STREQ(rows->GetNodeValueAt(1, "a"), "3");
    EXPECT_STREQ(rows->GetNodeValueAt(1, "b"), "4");
    EXPECT_STREQ(rows->GetNodeValueAt(2, "a"), "5");
    EXPECT_EQ(rows->GetNodeValueAt(2, "b"), nullptr);

    // No column: one array without nodes, and the load ends.
    DMDatabase nocolumn;
    ASSERT_TRUE(nocolumn.Load("res://nocolumn.csv"));
    ASSERT_EQ(nocolumn.GetArrayCount(), 1);
    EXPECT_EQ(nocolumn.GetArrayAt(0)->GetNodeCount(), 0);

    test_support::ClearMessages();
    DMDatabase missing;
    EXPECT_FALSE(missing.Load("res://missing.csv"));
    EXPECT_EQ(missing.GetArrayCount(), 0);
    EXPECT_TRUE(HasMessage("CSV Array File 'res://missing.csv' not found!"));
}

}  // namespace
