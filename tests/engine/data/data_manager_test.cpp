#include "engine/data/data_manager.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/data/manifest.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"

namespace {

// ---------------------------------------------------------------------------------------
// Fake services: an in-memory file system that counts opens and can hold one path's opens
// at a gate, named mutexes that count releases of "DATAMAN", and recorded messages.

std::mutex& g_state_mutex = test_support::MemoryFiles().mutex;  // guards everything below
std::condition_variable& g_state_changed = test_support::MemoryFiles().changed;
std::map<std::string, std::string>& g_files = test_support::MemoryFiles().files;
std::map<std::string, int32_t>& g_stamps = test_support::MemoryFiles().stamps;  // modification times
std::map<std::string, int>& g_opens = test_support::MemoryFiles().opens;        // OpenFile calls per path
std::vector<std::string> g_call_parameters;  // of DR_Call("ShowPopup", ...)
std::deque<const char*> g_call_replies;      // replies in order; "CONTINUE" when empty
std::function<void()> g_on_call;             // runs (outside the state lock) on each DR_Call
std::string g_gated_path;                    // opens of this path wait until the gate opens
bool g_gate_open = true;
int& g_open_files = test_support::MemoryFiles().open_files;
int g_dataman_unlocks = 0;
bool g_developer_mode = false;

// Opens of the gated path wait, with the file table unlocked, until the gate opens.
void WaitAtGate(const std::string& path, std::unique_lock<std::mutex>& lock) {
    if (path == g_gated_path) g_state_changed.wait(lock, [] { return g_gate_open; });
}

dr_string_list_t* FakeGetSearchPaths() { return new dr_string_list_t{nullptr, 0}; }

const char* FakeCall(const char* command, const char* parameter) {
    const char* reply = "CONTINUE";
    {
        std::lock_guard<std::mutex> lock(g_state_mutex);
        EXPECT_STREQ(command, "ShowPopup");
        g_call_parameters.push_back(parameter);
        if (!g_call_replies.empty()) {
            reply = g_call_replies.front();
            g_call_replies.pop_front();
        }
    }
    if (g_on_call) g_on_call();
    return reply;
}

bool FakeDeveloperMode() { return g_developer_mode; }

// Named recursive mutexes; creators of one name share one record.
std::map<std::string, dr_mutex_t*> g_mutexes;

dr_mutex_t* FakeCreateMutex(const char* name) {
    std::lock_guard<std::mutex> lock(g_state_mutex);
    dr_mutex_t*& mutex = g_mutexes[name];
    if (!mutex) {
        mutex = new dr_mutex_t{strdup(name), new pthread_mutex_t, 0};
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(mutex->mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    return mutex;
}

int FakeLockMutex(dr_mutex_t* mutex) { return pthread_mutex_lock(mutex->mutex); }

int FakeUnlockMutex(dr_mutex_t* mutex) {
    if (strcmp(mutex->name, "DATAMAN") == 0) {
        std::lock_guard<std::mutex> lock(g_state_mutex);
        g_dataman_unlocks++;
        g_state_changed.notify_all();
    }
    return pthread_mutex_unlock(mutex->mutex);
}

void DestroyMutexes() {
    for (auto& entry : g_mutexes) {
        pthread_mutex_destroy(entry.second->mutex);
        delete entry.second->mutex;
        free(entry.second->name);
        delete entry.second;
    }
    g_mutexes.clear();
}

bool HasMessage(const std::string& text) { return test_support::CountTexts(text) > 0; }

std::string S(const char* text) { return text ? text : "<null>"; }

// A database file of one array "items" with two nodes, one of them with a body.
const char kItems[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<root>\n"
    "\t<array id=\"items\" kind=\"loot\">\n"
    "\t\t<node id=\"sword\" damage=\"7\" damage=\"8\" />\n"
    "\t\t<node id=\"note\">Read me</node>\n"
    "\t</array>\n"
    "</root>\n";

class DataManagerTest : public testing::Test {
protected:
    void SetUp() override {
        engine_.emplace();
        engine_->RecordMessages()
            .Set(&dr_api_t::DR_Call, FakeCall)
            .Set(&dr_api_t::DR_IsDeveloperModeEnabled, FakeDeveloperMode);
        test_support::UseMemoryFiles(*engine_)->DR_FileSystem_GetSearchPaths = FakeGetSearchPaths;
        dr_threading_api_t* threading = engine_->Fake(&dr_api_t::threading);
        threading->DR_Threading_CreateMutex = FakeCreateMutex;
        threading->DR_Threading_LockMutex = FakeLockMutex;
        threading->DR_Threading_UnlockMutex = FakeUnlockMutex;
        test_support::MemoryFiles().on_open = WaitAtGate;
        g_call_parameters.clear();
        g_call_replies.clear();
        g_on_call = nullptr;
        g_gated_path.clear();
        g_gate_open = true;
        g_dataman_unlocks = 0;
        g_developer_mode = false;
    }
    void TearDown() override {
        EXPECT_EQ(g_open_files, 0);
        engine_.reset();
        DestroyMutexes();
    }

    std::optional<test_support::TestEngine> engine_;
};

// ---------------------------------------------------------------------------------------
// The data model

TEST_F(DataManagerTest, HashesNamesOverUnsignedBytes) {
    struct Case {
        const char* text;
        uint32_t hash;
    } cases[] = {
        {nullptr, 0},
        {"", 0},
        {"a", 97},
        {"ab", 97 * 37 + 98},
        {"id", 105 * 37 + 100},
        {"\xff", 255},
        {"\x80\x01", 128 * 37 + 1},
        // Wraps around at 32 bits: 37^6 * 97 alone passes 2^32.
        {"a\x01\x01\x01\x01\x01\x01", 0xF661AB4Bu},
    };
    for (const Case& c : cases) EXPECT_EQ(DMHashName(c.text), c.hash) << S(c.text);
}

TEST_F(DataManagerTest, NodeValues) {
    DMDatabase database;
    DMArray* array = database.AddArray("a");
    DMNode* node = array->GetOrAddNode("old");
    EXPECT_EQ(array->GetOrAddNode("old"), node);
    ASSERT_EQ(node->GetValueCount(), 1);
    EXPECT_STREQ(node->GetKeyAt(0), "id");
    EXPECT_STREQ(node->GetValueAt(0), "old");
    EXPECT_EQ(node->owner, array);

    // "id" renames the node.
    node->SetValue("id", "new");
    EXPECT_EQ(array->FindNode("new"), node);
    EXPECT_EQ(array->FindNode("old"), nullptr);
    EXPECT_EQ(array->GetNodeIndex("new"), 0);
    EXPECT_EQ(node->id_hash, DMHashName("new"));

    // Replacing, keeping on null, appending.
    node->SetValue("hp", "3");
    node->SetValue("hp", "4");
    node->SetValue("hp", nullptr);
    node->SetValue("fresh", nullptr);
    node->SetValue(nullptr, "x");
    EXPECT_STREQ(node->GetValue("hp"), "4");
    EXPECT_EQ(node->GetValue("fresh"), nullptr);
    EXPECT_EQ(node->GetValueCount(), 3);

    // Formatted values are cut to 2047 characters (node) and 1023 (array and database).
    node->SetValueFormat("long", "%s", std::string(3000, 'x').c_str());
    EXPECT_EQ(strlen(node->GetValue("long")), 2047u);
    array->SetNodeValueFormat("new", "long", "%s", std::string(3000, 'y').c_str());
    EXPECT_EQ(strlen(node->GetValue("long")), 1023u);
    database.SetNodeValueFormat("b", "n", "k", "%d-%s", 5, "x");
    EXPECT_STREQ(database.GetNodeValue("b", "n", "k"), "5-x");

    EXPECT_TRUE(node->RemoveValue("hp"));
    EXPECT_FALSE(node->RemoveValue("hp"));
    EXPECT_EQ(node->GetValue("hp"), nullptr);
    node->ClearValues();
    EXPECT_EQ(node->GetValueCount(), 0);
    EXPECT_EQ(node->GetKeyAt(0), nullptr);

    // A null id appends a node without id and values; lookups by null find nothing.
    DMNode* nameless = array->GetOrAddNode(nullptr);
    EXPECT_EQ(nameless->GetId(), nullptr);
    EXPECT_EQ(nameless->GetValueCount(), 0);
    EXPECT_EQ(array->GetNodeCount(), 2);
    EXPECT_EQ(array->FindNode(nullptr), nullptr);
    EXPECT_EQ(array->GetNodeAt(2), nullptr);
    EXPECT_EQ(array->GetNodeAt(-1), nullptr);

    EXPECT_TRUE(array->RemoveNode("new"));
    EXPECT_FALSE(array->RemoveNode("new"));
    EXPECT_EQ(array->GetNodeAt(0), nameless);
    array->ClearNodes();
    EXPECT_EQ(array->GetNodeCount(), 0);
}

// Loaded nodes keep their texts in their array's storage; changing one must leave every
// other node, and every text handed out before, as it was.
TEST_F(DataManagerTest, LoadedNodesChangeLikeAnyOther) {
    const std::string text = std::string("<?xml version=\"1.0\"?>\n<root>\n<array id=\"a\">\n") +
                             "<node id=\"one\" hp=\"1\" name=\"first\" />\n" +
                             "<node id=\"two\" hp=\"2\" name=\"second\">body</node>\n" +
                             "<node id=\"three\" hp=\"3\" />\n</array>\n</root>\n";
    DMDatabase database;
    ASSERT_TRUE(database.LoadFromMemory(text.data(), text.size()));
    DMArray* array = database.FindArray("a");
    ASSERT_NE(array, nullptr);
    DMNode* one = array->FindNode("one");
    DMNode* two = array->FindNode("two");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->id_hash, DMHashName("one"));
    EXPECT_STREQ(two->GetValue("DATA"), "body");
    const char* first_name = one->GetValue("name");

    struct Step {
        std::function<void()> change;
        std::vector<std::pair<std::string, std::string>> one_values;  // key, value in order
    } steps[] = {
        {[&] { one->SetValue("hp", "10"); }, {{"id", "one"}, {"hp", "10"}, {"name", "first"}}},
        {[&] { one->SetValue("extra", "x"); }, {{"id", "one"}, {"hp", "10"}, {"name", "first"}, {"extra", "x"}}},
        {[&] { one->AppendValue("hp", "11"); },
         {{"id", "one"}, {"hp", "10"}, {"name", "first"}, {"extra", "x"}, {"hp", "11"}}},
        {[&] { one->RemoveValue("name"); }, {{"id", "one"}, {"hp", "10"}, {"extra", "x"}, {"hp", "11"}}},
        {[&] { one->SetValue("id", "uno"); }, {{"id", "uno"}, {"hp", "10"}, {"extra", "x"}, {"hp", "11"}}},
        {[&] { one->ClearValues(); }, {}},
        {[&] { one->SetValue("hp", "5"); }, {{"hp", "5"}}},
    };
    for (size_t s = 0; s < sizeof(steps) / sizeof(steps[0]); s++) {
        steps[s].change();
        ASSERT_EQ(one->GetValueCount(), static_cast<int>(steps[s].one_values.size())) << "step " << s;
        for (int i = 0; i < one->GetValueCount(); i++) {
            EXPECT_EQ(S(one->GetKeyAt(i)), steps[s].one_values[i].first) << "step " << s;
            EXPECT_EQ(S(one->GetValueAt(i)), steps[s].one_values[i].second) << "step " << s;
        }
        // The other nodes and the text handed out before the changes stay as they were.
        EXPECT_STREQ(first_name, "first") << "step " << s;
        EXPECT_STREQ(two->GetValue("name"), "second") << "step " << s;
        EXPECT_STREQ(array->GetNodeValue("three", "hp"), "3") << "step " << s;
    }
    EXPECT_EQ(array->FindNode("uno"), one);
    EXPECT_EQ(array->FindNode("one"), nullptr);

    // Copies are independent; removing loaded nodes leaves the others readable.
    DMNode* copy = two->Clone();
    EXPECT_TRUE(array->RemoveNode("two"));
    EXPECT_STREQ(copy->GetValue("DATA"), "body");
    EXPECT_STREQ(array->GetNodeValue("three", "hp"), "3");
    delete copy;
    array->GetOrAddNode("four")->SetValue("hp", "4");
    array->ClearNodes();
    EXPECT_EQ(array->GetNodeCount(), 0);
    array->GetOrAddNode("five");
    EXPECT_EQ(array->GetNodeCount(), 1);
}

TEST_F(DataManagerTest, ArraysAndDatabases) {
    DMDatabase database;
    DMArray* first = database.AddArray("twin");
    DMArray* second = database.AddArray("twin");
    EXPECT_EQ(database.FindArray("twin"), first);
    EXPECT_EQ(database.GetArrayAt(1), second);
    EXPECT_EQ(database.GetArrayAt(2), nullptr);
    EXPECT_TRUE(database.RemoveArray("twin"));
    EXPECT_EQ(database.FindArray("twin"), second);
    EXPECT_FALSE(database.RemoveArray("none"));

    // Attributes: "id" renames, other keys replace unless the value is null.
    second->SetAttribute("kind", "a");
    second->SetAttribute("kind", "b");
    second->SetAttribute("kind", nullptr);
    second->SetAttribute("id", "renamed");
    EXPECT_STREQ(second->GetAttribute("kind"), "b");
    EXPECT_EQ(second->GetAttributeCount(), 1);
    EXPECT_STREQ(second->GetAttributeKeyAt(0), "kind");
    EXPECT_STREQ(second->GetAttributeValueAt(0), "b");
    EXPECT_EQ(second->GetAttributeKeyAt(1), nullptr);
    EXPECT_EQ(database.FindArray("renamed"), second);

    // SetNodeValue creates the array and the node.
    database.SetNodeValue("made", "n", "k", "v");
    EXPECT_STREQ(database.GetNodeValue("made", "n", "k"), "v");
    EXPECT_STREQ(database.GetNodeValueAt("made", 0, "id"), "n");
    EXPECT_EQ(database.GetNodeCount("made"), 1);
    EXPECT_EQ(database.GetNodeCount("none"), 0);
    EXPECT_EQ(database.FindNode("made", "n"), database.FindArray("made")->GetNodeAt(0));

    // Names of the owner.
    DMArray loose;
    EXPECT_STREQ(loose.GetDatabaseName(), "(no db)");
    EXPECT_STREQ(second->GetDatabaseName(), "(unnamed db)");
    database.SetFileName("res://x.xml");
    EXPECT_STREQ(second->GetDatabaseName(), "res://x.xml");
    EXPECT_EQ(database.name_hash, DMHashName("res://x.xml"));
}

TEST_F(DataManagerTest, CloneAndEquals) {
    DMDatabase database;
    DMArray* array = database.AddArray("a");
    array->SetAttribute("kind", "k");
    array->SetNodeValue("n", "v", "1");
    array->GetOrAddNode("n")->SetValue("empty", nullptr);

    DMArray* copy = array->Clone();
    EXPECT_EQ(copy->owner, &database);
    EXPECT_STREQ(copy->GetNodeValue("n", "v"), "1");
    // A missing value becomes the empty text in the copy, so the two differ.
    EXPECT_STREQ(copy->GetNodeValue("n", "empty"), "");
    EXPECT_FALSE(array->Equals(copy));
    array->GetOrAddNode("n")->SetValue("empty", "");
    EXPECT_TRUE(array->Equals(copy));

    struct Case {
        const char* name;
        void (*change)(DMArray*);
    } cases[] = {
        {"value", [](DMArray* a) { a->SetNodeValue("n", "v", "2"); }},
        {"key order", [](DMArray* a) { a->GetOrAddNode("n")->RemoveValue("v"); a->SetNodeValue("n", "v", "1"); }},
        {"attribute", [](DMArray* a) { a->SetAttribute("kind", "other"); }},
        {"extra node", [](DMArray* a) { a->GetOrAddNode("m"); }},
        {"id", [](DMArray* a) { a->SetAttribute("id", "b"); }},
        {"no id", [](DMArray* a) { a->SetAttribute("id", nullptr); }},
    };
    for (const Case& c : cases) {
        DMArray* changed = array->Clone();
        c.change(changed);
        EXPECT_FALSE(array->Equals(changed)) << c.name;
        delete changed;
    }

    // A renamed array equals one loaded under the new id.
    copy->SetAttribute("id", "b");
    DMDatabase loaded;
    const char text[] =
        "<?xml version=\"1.0\"?><root><array id=\"b\" kind=\"k\"><node id=\"n\" v=\"1\" empty=\"\"/></array></root>";
    ASSERT_TRUE(loaded.LoadFromMemory(text, sizeof(text) - 1));
    EXPECT_TRUE(copy->Equals(loaded.GetArrayAt(0)));

    DMDatabase other;
    other.AppendArray(copy);
    EXPECT_EQ(copy->owner, &other);
    EXPECT_TRUE(other.Equals(&loaded));
    EXPECT_FALSE(other.Equals(&database));
    EXPECT_FALSE(other.Equals(nullptr));
}

// ---------------------------------------------------------------------------------------
// Reading XML databases

TEST_F(DataManagerTest, ReadsTheRootArrayNodeStructure) {
    const char text[] =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
        "<root>\n"
        "  <array id=\"first\" id=\"items\" kind=\"loot\" kind=\"rare\">\n"
        "    <node id=\"a\" hp=\"1\" hp=\"2\"/>\n"
        "    <!-- a comment between nodes -->\n"
        "    <node id=\"b\">\n  body\n</node>\n"
        "    <node id=\"c\"><![CDATA[<b>&amp;</b>]]></node>\n"
        "    <node x=\"1\"></node>\n"
        "    <node id=\"d\"/></node>\n"
        "    <node id=\"e\"></node>\n"
        "  </array>\n"
        "  <array id=\"closed\"/>\n"
        "  <array id=\"empty\"></array>\n"
        "</root>\n"
        "<!-- trailing comment -->\n";
    DMDatabase database;
    ASSERT_TRUE(database.LoadFromMemory(text, sizeof(text) - 1));
    ASSERT_EQ(database.GetArrayCount(), 3);
    DMArray* items = database.GetArrayAt(0);
    EXPECT_STREQ(items->GetId(), "items");
    EXPECT_STREQ(items->GetAttribute("kind"), "rare");
    EXPECT_EQ(items->GetAttributeCount(), 1);
    ASSERT_EQ(items->GetNodeCount(), 6);

    DMNode* a = items->GetNodeAt(0);
    ASSERT_EQ(a->GetValueCount(), 3);  // id, hp, hp: duplicates kept in file order
    EXPECT_STREQ(a->GetValueAt(1), "1");
    EXPECT_STREQ(a->GetValueAt(2), "2");
    EXPECT_STREQ(a->GetValue("hp"), "1");
    EXPECT_STREQ(items->GetNodeValue("b", "DATA"), "\n  body\n");
    EXPECT_STREQ(items->GetNodeValue("c", "CDATA"), "<b>&amp;</b>");
    EXPECT_EQ(items->GetNodeAt(3)->GetId(), nullptr);
    EXPECT_STREQ(items->GetNodeAt(3)->GetValue("x"), "1");
    EXPECT_STREQ(items->GetNodeAt(4)->GetId(), "d");
    EXPECT_STREQ(items->GetNodeAt(5)->GetId(), "e");
    // A self-closing array and an array with nothing between its tags are both empty arrays.
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(database.GetArrayAt(i)->GetNodeCount(), 0);
        EXPECT_EQ(database.GetArrayAt(i)->owner, &database);
    }
    EXPECT_STREQ(database.GetArrayAt(1)->GetId(), "closed");
    EXPECT_STREQ(database.GetArrayAt(2)->GetId(), "empty");
    EXPECT_TRUE(test_support::Texts().empty());
}

TEST_F(DataManagerTest, ArraysAndPrologsInEveryForm) {
    // Each array as its id, its attribute count and its node ids.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> arrays;
    } cases[] = {
        {"self-closing array", "<?xml version=\"1.0\"?><root><array id=\"a\"/></root>", {"a:0:"}},
        {"self-closing array with attributes", "<?xml?><root><array id=\"a\" kind=\"k\" /><array id=\"b\">"
         "<node id=\"n\"/></array></root>", {"a:1:", "b:0:n"}},
        {"self-closing arrays between others", "<?xml?><root><array id=\"a\"><node id=\"m\"/></array>"
         "<array id=\"b\"/><array id=\"c\"/></root>", {"a:0:m", "b:0:", "c:0:"}},
        {"no prolog", "<root><array id=\"a\"><node id=\"n\"/></array></root>", {"a:0:n"}},
        {"no prolog after blank lines", "\n\n  <root><array id=\"a\"/></root>\n", {"a:0:"}},
        {"no prolog after a byte order mark", "\xEF\xBB\xBF<root><array id=\"a\"/></root>", {"a:0:"}},
        {"no prolog, first tag self-closing", "<root>\n<array id=\"a\" x=\"1\"/>\n</root>", {"a:1:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ClearMessages();
        for (bool from_file : {false, true}) {
            SCOPED_TRACE(from_file ? "file" : "memory");
            DMDatabase database;
            if (from_file) {
                g_files["res://forms.xml"] = c.text;
                ASSERT_TRUE(database.Load("res://forms.xml"));
            } else {
                ASSERT_TRUE(database.LoadFromMemory(c.text.data(), c.text.size()));
            }
            std::vector<std::string> arrays;
            for (int i = 0; i < database.GetArrayCount(); i++) {
                const DMArray* array = database.GetArrayAt(i);
                std::string read = std::string(array->GetId()) + ":" + std::to_string(array->GetAttributeCount()) + ":";
                for (int n = 0; n < array->GetNodeCount(); n++) read += array->GetNodeAt(n)->GetId();
                arrays.push_back(read);
            }
            EXPECT_EQ(arrays, c.arrays);
        }
        EXPECT_TRUE(test_support::Texts().empty()) << (test_support::Texts().empty() ? "" : test_support::Texts()[0]);
    }
}

TEST_F(DataManagerTest, EmptyNodesAreKeptInEveryForm) {
    // Each node as its id ("-" for none) and its value count.
    struct Case {
        std::string nodes;
        std::vector<std::string> read;
    } cases[] = {
        {"<node/>", {"-:0"}},
        {"<node />", {"-:0"}},
        {"<node></node>", {"-:0"}},
        {"<node/><node/><node/>", {"-:0", "-:0", "-:0"}},
        {"<node id=\"x\"/><node />", {"x:1", "-:0"}},
        {"<node id=\"x\"></node><node/>", {"x:1", "-:0"}},
        // A self-closing node ends an open one and is the next node.
        {"<node id=\"x\"><node/><node id=\"y\"/>", {"x:1", "-:0", "y:1"}},
        // A stray end tag after a self-closing node is dropped; the next node is kept.
        {"<node id=\"x\"/></node><node/>", {"x:1", "-:0"}},
        {"<node/></node><node/></node>", {"-:0", "-:0"}},
        {"<node>text</node><node/>", {"-:1", "-:0"}},
        {"<node/>\n<!-- c -->\n<node/>", {"-:0", "-:0"}},
    };
    for (const Case& c : cases) {
        const std::string text = "<?xml version=\"1.0\"?>\n<root><array id=\"a\">" + c.nodes + "</array></root>";
        DMDatabase database;
        ASSERT_TRUE(database.LoadFromMemory(text.data(), text.size())) << c.nodes;
        ASSERT_EQ(database.GetArrayCount(), 1) << c.nodes;
        std::vector<std::string> read;
        DMArray* array = database.GetArrayAt(0);
        for (int i = 0; i < array->GetNodeCount(); i++) {
            DMNode* node = array->GetNodeAt(i);
            read.push_back(std::string(node->GetId() ? node->GetId() : "-") + ":" +
                           std::to_string(node->GetValueCount()));
        }
        EXPECT_EQ(read, c.read) << c.nodes;
    }
    EXPECT_TRUE(test_support::Texts().empty());
}

TEST_F(DataManagerTest, ReportsBrokenStructures) {
    const std::string prolog = "<?xml version=\"1.0\"?>\n";
    struct Case {
        std::string body;
        std::string message;
    } cases[] = {
        {"<array id=\"a\"></array>",
         "DataManager: XML database needs to be contained within 'root' block (not expecting 'array'). 'FromMem' is "
         "invalid."},
        {"<root><item/></root>",
         "DataManager: root/array/node structure violated. 'item' is not 'array'. 'FromMem' is invalid."},
        {"<root><array id=\"a\"><node id=\"n\"/></array>",
         "DataManager: XML database needs to end with root block closing. 'FromMem' is invalid."},
        {"<root><array id=\"a\"></array></root><array id=\"b\"></array>",
         "DataManager: No blocks can exist after </root>. 'FromMem' is invalid."},
        {"<root><array id=\"a\"><array id=\"b\"></array></array></root>",
         "DataManager: File 'FromMem' has enclosing arrays which is not supported. Not loaded."},
        {"<root><array id=\"a\"><item/></array></root>",
         "DataManager: in 'FromMem' is expecting to find two types of elements inside root: 'array' and 'node'. "
         "'item' is not one of them."},
        {"<root><array id=\"a\"><node id=\"n\">",
         "DataManager: error parsing file 'FromMem' after node #1 with id 'n'."},
        {"<root><array id=\"a\"><node id=\"m\"/><node id=\"n\"><node id=\"o\"></node></array></root>",
         "DataManager: error parsing file 'FromMem' after node #2 with id 'n'. Basic root/array/node structure "
         "violated."},
        {"<root><array id=\"a\"><node id=\"m\"/><node id=\"n\"/>",
         "DataManager: error parsing file 'FromMem' after node #2 with id 'n'."},
        {"<root><array id=\"a\">", "DataManager: File 'FromMem' ends unexpectedly. Not loaded."},
        // An end tag that closes no node is not a node.
        {"<root><array id=\"a\"><node id=\"m\"></node></node></array></root>",
         "DataManager: error parsing file 'FromMem' after node #1 with id 'm'. Basic root/array/node structure "
         "violated."},
        {"<root><array id=\"a\"><node id=\"m\"/></node></node></array></root>",
         "DataManager: error parsing file 'FromMem' after node #1 with id 'm'. Basic root/array/node structure "
         "violated."},
        {"<root><array id=\"a\"></node></array></root>",
         "DataManager: error parsing file 'FromMem' after node #0 with id ''. Basic root/array/node structure "
         "violated."},
        {"<root><array id=\"a\"><node id=\"m\"></node x=\"1\"></array></root>",
         "DataManager: error parsing file 'FromMem' after node #1 with id 'm'. Basic root/array/node structure "
         "violated."},
        {"<root><array id=\"a\"><node id=\"m\"/></node x=\"1\"></array></root>",
         "DataManager: error parsing file 'FromMem' after node #1 with id 'm'. Basic root/array/node structure "
         "violated."},
    };
    for (const Case& c : cases) {
        test_support::ClearMessages();
        const std::string text = prolog + c.body;
        DMDatabase database;
        EXPECT_FALSE(database.LoadFromMemory(text.data(), text.size())) << c.body;
        EXPECT_EQ(database.GetArrayCount(), 0) << c.body;
        EXPECT_TRUE(HasMessage(c.message)) << c.body << "\nfirst message: "
                                           << (test_support::Texts().empty() ? "" : test_support::Texts()[0]);
    }

    test_support::ClearMessages();
    DMDatabase database;
    EXPECT_FALSE(database.LoadFromMemory("<x>", 3));
    EXPECT_TRUE(HasMessage("XML database file loaded from memory is invalid!"));
}

TEST_F(DataManagerTest, ChoosesTheReaderByExtension) {
    g_files["res://a.xml"] = kItems;
    g_files["res://b.DAT"] = kItems;
    g_files["res://c.CSV"] = "k;v\n1;2\n";
    g_files["res://d.json"] = "{}";
    struct Case {
        const char* name;
        bool loaded;
        int arrays;
        const char* message;
    } cases[] = {
        {"res://a.xml", true, 1, nullptr},
        {"res://b.DAT", true, 1, nullptr},
        {"res://c.CSV", true, 1, "1 CSV Arrays loaded with total 1 nodes."},
        {"res://d.json", false, 0, "Unknown database file type 'res://d.json'. Supported formats are: .csv .xml"},
        {"a.x", false, 0, nullptr},
        {"", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        test_support::ClearMessages();
        DMDatabase database;
        EXPECT_EQ(database.Load(c.name), c.loaded) << c.name;
        EXPECT_EQ(database.GetArrayCount(), c.arrays) << c.name;
        EXPECT_STREQ(database.GetFileName(), c.name);
        if (c.message) {
            EXPECT_TRUE(HasMessage(c.message)) << c.name;
        } else {
            EXPECT_TRUE(test_support::Texts().empty()) << c.name << ": " << test_support::Texts()[0];
        }
    }
    EXPECT_TRUE(g_call_parameters.empty());
}

// ---------------------------------------------------------------------------------------
// The registry

TEST_F(DataManagerTest, LoadsEachDatabaseOnce) {
    g_files["res://items.xml"] = kItems;
    DataManager manager(false);
    DMDatabase* database = manager.GetDatabase("res://items.xml");
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(manager.GetDatabase("res://items.xml"), database);
    EXPECT_EQ(manager.GetArray("res://items.xml", "items"), database->GetArrayAt(0));
    EXPECT_EQ(manager.GetNode("res://items.xml", "items", "note"), database->GetArrayAt(0)->GetNodeAt(1));
    EXPECT_STREQ(manager.GetNodeValue("res://items.xml", "items", "sword", "damage"), "7");
    EXPECT_STREQ(manager.GetNodeValueAt("res://items.xml", "items", 1, "DATA"), "Read me");
    EXPECT_EQ(manager.GetNodeCount("res://items.xml", "items"), 2);
    EXPECT_EQ(manager.GetNodeCount("res://items.xml", "none"), 0);
    EXPECT_EQ(g_opens["res://items.xml"], 1);
    EXPECT_EQ(manager.GetDatabase(nullptr), nullptr);
    EXPECT_EQ(manager.GetArray(nullptr, "items"), nullptr);

    // CreateDatabase gives the registered one, or registers an empty one without reading.
    EXPECT_EQ(manager.CreateDatabase("res://items.xml"), database);
    g_files["res://made.xml"] = kItems;
    DMDatabase* made = manager.CreateDatabase("res://made.xml");
    EXPECT_EQ(made->GetArrayCount(), 0);
    EXPECT_EQ(manager.GetDatabase("res://made.xml"), made);
    EXPECT_EQ(g_opens["res://made.xml"], 0);

    // Unloading: the next request reads the file again.
    manager.UnloadDatabase(database);
    DMDatabase* again = manager.GetDatabase("res://items.xml");
    EXPECT_EQ(again->GetArrayCount(), 1);
    EXPECT_EQ(g_opens["res://items.xml"], 2);
    manager.UnloadDatabaseByName("res://items.xml");
    manager.UnloadDatabaseByName("res://items.xml");
    manager.GetDatabase("res://items.xml");
    EXPECT_EQ(g_opens["res://items.xml"], 3);

    // A database that is not registered is left alone.
    DMDatabase loose;
    manager.UnloadDatabase(&loose);
    manager.UnloadDatabase(nullptr);

    // The engine's instance is a list of its own.
    DataManager engine(true);
    DMDatabase* engine_copy = engine.GetDatabase("res://items.xml");
    EXPECT_NE(engine_copy, manager.GetDatabase("res://items.xml"));
    EXPECT_EQ(engine_copy->reader_kind, XML_READER_ENGINE);
    EXPECT_TRUE(engine_copy->Equals(manager.GetDatabase("res://items.xml")));
}

TEST_F(DataManagerTest, MissingFileOffersTheRetryPopup) {
    DataManager manager(false);

    // Continue: an empty database is registered; asking again shows nothing.
    g_call_replies = {"CONTINUE"};
    DMDatabase* missing = manager.GetDatabase("res://missing.xml");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetArrayCount(), 0);
    ASSERT_EQ(g_call_parameters.size(), 1u);
    EXPECT_EQ(g_call_parameters[0], "CANCEL_TRY_CONTINUE,Failed to load XML file 'res://missing.xml'.");
    EXPECT_EQ(manager.GetDatabase("res://missing.xml"), missing);
    EXPECT_EQ(g_call_parameters.size(), 1u);

    // Try again: the file appears meanwhile and the second attempt loads it.
    g_call_parameters.clear();
    g_call_replies = {"TRY_AGAIN"};
    g_on_call = [] {
        std::lock_guard<std::mutex> lock(g_state_mutex);
        g_files["res://late.xml"] = kItems;
    };
    DMDatabase* late = manager.GetDatabase("res://late.xml");
    EXPECT_EQ(g_call_parameters.size(), 1u);
    EXPECT_EQ(late->GetArrayCount(), 1);
    EXPECT_EQ(g_opens["res://late.xml"], 2);

    // Cancel, and no reply at all, also end the load.
    struct Case {
        const char* reply;
    } cases[] = {{"CANCEL"}, {nullptr}};
    g_on_call = nullptr;
    for (const Case& c : cases) {
        g_call_replies = {c.reply};
        DMDatabase database;
        EXPECT_FALSE(database.Load("res://absent.xml"));
    }

    // A file that is there but broken: the parser's report, then the popup.
    g_call_parameters.clear();
    g_files["res://broken.xml"] = "<?xml?><root><array id=\"a\">";
    DMDatabase* broken = manager.GetDatabase("res://broken.xml");
    EXPECT_EQ(broken->GetArrayCount(), 0);
    EXPECT_TRUE(HasMessage("DataManager: File 'res://broken.xml' ends unexpectedly. Not loaded."));
    EXPECT_EQ(g_call_parameters.size(), 1u);
}

TEST_F(DataManagerTest, ThreadsAskingTogetherReadTheFileOnce) {
    g_files["res://shared.xml"] = kItems;
    g_gated_path = "res://shared.xml";
    g_gate_open = false;
    DataManager manager(false);

    const int kWaiters = 6;
    std::vector<DMDatabase*> results(kWaiters + 1, nullptr);
    std::vector<std::thread> threads;
    threads.emplace_back([&] { results[0] = manager.GetDatabase("res://shared.xml"); });
    {
        // The first thread is inside its load, holding no lock.
        std::unique_lock<std::mutex> lock(g_state_mutex);
        g_state_changed.wait(lock, [] { return g_opens["res://shared.xml"] == 1; });
        g_dataman_unlocks = 0;
    }
    for (int i = 1; i <= kWaiters; i++) {
        threads.emplace_back([&, i] { results[i] = manager.GetDatabase("res://shared.xml"); });
    }
    {
        // Every other thread has found the load in progress and let go of the lock to wait
        // (a thread that loaded on its own would have opened the file as well).
        std::unique_lock<std::mutex> lock(g_state_mutex);
        g_state_changed.wait(lock, [] { return g_dataman_unlocks >= kWaiters; });
        g_gate_open = true;
        g_state_changed.notify_all();
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(g_opens["res://shared.xml"], 1);
    ASSERT_NE(results[0], nullptr);
    for (DMDatabase* result : results) EXPECT_EQ(result, results[0]);
    EXPECT_EQ(results[0]->GetArrayCount(), 1);
    EXPECT_EQ(results[0]->GetNodeCount("items"), 2);
}

TEST_F(DataManagerTest, ThreadsLoadDifferentNamesAtTheSameTime) {
    // A load in progress holds up only requests for its own name.
    g_files["res://slow.xml"] = kItems;
    g_files["res://fast.xml"] = kItems;
    g_gated_path = "res://slow.xml";
    g_gate_open = false;
    DataManager manager(false);
    DMDatabase* slow = nullptr;
    std::thread loader([&] { slow = manager.GetDatabase("res://slow.xml"); });
    {
        std::unique_lock<std::mutex> lock(g_state_mutex);
        g_state_changed.wait(lock, [] { return g_opens["res://slow.xml"] == 1; });
    }
    DMDatabase* fast = manager.GetDatabase("res://fast.xml");
    EXPECT_EQ(fast->GetArrayCount(), 1);
    {
        std::lock_guard<std::mutex> lock(g_state_mutex);
        g_gate_open = true;
        g_state_changed.notify_all();
    }
    loader.join();
    EXPECT_EQ(slow->GetArrayCount(), 1);
}

TEST_F(DataManagerTest, ModifiedFilesAreReadAgain) {
    struct Case {
        bool developer_mode;
        const char* name;
        int32_t stamp_at_load;
        int32_t stamp_now;
        bool modified;
    } cases[] = {
        {true, "res://w.xml", 100, 100, false},
        {true, "res://w.xml", 100, 101, true},
        {true, "w.xml", 100, 100, false},
        {true, "user://w.xml", 100, 100, true},  // only res:// and relative files are watched
        {false, "res://w.xml", 100, 100, true},  // outside developer mode every file is read again
        {true, "res://w.xml", 0, 0, true},        // no stamp taken
    };
    for (const Case& c : cases) {
        g_developer_mode = c.developer_mode;
        g_files[c.name] = kItems;
        g_stamps[c.name] = c.stamp_at_load;
        DMDatabase database;
        ASSERT_TRUE(database.Load(c.name)) << c.name;
        g_stamps[c.name] = c.stamp_now;
        EXPECT_EQ(database.IsFileModified(), c.modified) << c.name << " " << c.developer_mode;
    }
    DMDatabase unnamed;
    EXPECT_FALSE(unnamed.IsFileModified());

    // ReloadModified reads changed files again; the engine's instance watches nothing.
    g_developer_mode = true;
    g_files["res://live.xml"] = kItems;
    g_stamps["res://live.xml"] = 1;
    DataManager manager(false);
    DataManager engine(true);
    DMDatabase* live = manager.GetDatabase("res://live.xml");
    DMDatabase* engine_live = engine.GetDatabase("res://live.xml");
    EXPECT_FALSE(engine_live->IsFileModified());
    manager.ReloadModified();
    EXPECT_EQ(g_opens["res://live.xml"], 2);

    g_files["res://live.xml"] = "<?xml?><root><array id=\"changed\"></array></root>";
    g_stamps["res://live.xml"] = 2;
    manager.ReloadModified();
    engine.ReloadModified();
    EXPECT_EQ(manager.GetDatabase("res://live.xml"), live);
    EXPECT_NE(live->FindArray("changed"), nullptr);
    EXPECT_EQ(engine_live->FindArray("changed"), nullptr);
    EXPECT_EQ(g_opens["res://live.xml"], 3);
}

// ---------------------------------------------------------------------------------------
// Manifests

TEST_F(DataManagerTest, ManifestPaths) {
    struct Case {
        const char* search_path;
        const char* manifest;
    } cases[] = {
        {"res://data/", "res://manifest-data.xml"},
        {"docs://Mods/pack/", "docs://manifest-Mods-pack.xml"},
        {"res://packs/ui/", "res://manifest-packs-ui.xml"},
        {"res://data", "res://manifest-data.xml"},
        {"res://", ""},
        {"data/", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(DRI_GetManifestPath(c.search_path).c_str(), c.manifest) << S(c.search_path);
    }
}

TEST_F(DataManagerTest, AddsManifestsNewestFirst) {
    const char manifest_a[] =
        "<?xml version=\"1.0\"?><root><array id=\"files\">"
        "<node id=\"ui/a.png\" w=\"16\" h=\"8\"/><node id=\"ui/both.png\" w=\"1\"/></array></root>";
    const char manifest_b[] =
        "<?xml version=\"1.0\"?><root><array id=\"files\"><node id=\"ui/both.png\" w=\"2\"/></array></root>";
    g_files["res://manifest-mtest-a.xml"] = manifest_a;
    g_files["docs://manifest-mtest-b.xml"] = manifest_b;
    g_files["res://manifest-mtest-empty.xml"] = "<?xml version=\"1.0\"?><root></root>";

    const int before = DRI_Manifests.Count();
    DRI_AddSearchPathManifest("res://mtest/a/");
    EXPECT_TRUE(HasMessage("Added manifest 'res://manifest-mtest-a.xml'."));
    ASSERT_EQ(DRI_Manifests.Count(), before + 1);
    EXPECT_STREQ(DRI_Manifests[0]->GetFileName(), "res://manifest-mtest-a.xml");
    EXPECT_EQ(DRI_ManifestArrays[0], DRI_Manifests[0]->GetArrayAt(0));
    EXPECT_EQ(DataManager::GetEngineInstance().GetDatabase("res://manifest-mtest-a.xml"), DRI_Manifests[0]);
    EXPECT_STREQ(DRI_FindManifestNode("ui/a.png")->GetValue("h"), "8");
    EXPECT_STREQ(DRI_FindManifestNode("ui/both.png")->GetValue("w"), "1");

    // The newer manifest wins for a file both list.
    DRI_AddManifest("docs://manifest-mtest-b.xml");
    EXPECT_STREQ(DRI_FindManifestNode("ui/both.png")->GetValue("w"), "2");
    EXPECT_STREQ(DRI_FindManifestNode("ui/a.png")->GetValue("w"), "16");
    EXPECT_EQ(DRI_FindManifestNode("ui/none.png"), nullptr);

    // Added again, missing, without arrays, or a bare root: nothing changes, nothing is said.
    test_support::ClearMessages();
    const int count = DRI_Manifests.Count();
    DRI_AddManifest("res://manifest-mtest-a.xml");
    DRI_AddSearchPathManifest("res://mtest/missing/");
    DRI_AddSearchPathManifest("res://mtest/empty/");
    DRI_AddSearchPathManifest("res://");
    EXPECT_EQ(DRI_Manifests.Count(), count);
    EXPECT_EQ(DRI_ManifestArrays.Count(), count);
    EXPECT_TRUE(test_support::Texts().empty());
    EXPECT_EQ(g_opens["res://manifest-mtest-missing.xml"], 0);
}

}  // namespace
