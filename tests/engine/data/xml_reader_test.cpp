#include "engine/data/xml_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/data/file_system.h"
#include "engine/data/scrambled_text.h"
#include "tests/support/test_engine.h"

namespace {

const std::string kProlog = "<?xml version=\"1.0\"?>\n";

// Popups are logged, and the log echoes its lines to stderr once logging is on: each test
// turns logging on at every level and puts both settings back at its end.
class XmlReaderTest : public testing::Test {
protected:
    void SetUp() override {
        saved_enabled_ = DRI_LogState.enabled;
        saved_level_ = DRI_Engine.logging_verbose_level;
        DRI_LogState.enabled = 1;
        DRI_Engine.logging_verbose_level = 0;
    }
    void TearDown() override {
        DRI_LogState.enabled = saved_enabled_;
        DRI_Engine.logging_verbose_level = saved_level_;
    }

private:
    uint8_t saved_enabled_ = 0;
    int32_t saved_level_ = 0;
};

// Runs body with stderr captured and returns the texts logged meanwhile: each line loses
// its number, time, thread and level prefix, so a text with line breaks reads as written.
std::string CaptureLog(const std::function<void()>& body) {
    testing::internal::CaptureStderr();
    body();
    const std::string captured = testing::internal::GetCapturedStderr();
    static const std::regex prefix("^[0-9]{4,}: \\[[0-9:.]+\\] (\\[[^\\]]*\\]> )?\\[WARNING\\] ");
    std::string texts;
    size_t start = 0;
    while (start < captured.size()) {
        size_t end = captured.find('\n', start);
        if (end == std::string::npos) end = captured.size();
        texts += std::regex_replace(captured.substr(start, end - start), prefix, "") + "\n";
        start = end + 1;
    }
    return texts;
}

int CountPopups(const std::string& log) {
    int count = 0;
    for (size_t at = log.find("[POPUP] "); at != std::string::npos; at = log.find("[POPUP] ", at + 1)) count++;
    return count;
}

bool HasPopup(const std::string& log, const std::string& text) {
    return log.find("[POPUP] " + text) != std::string::npos;
}

// One block as text: "name" or "name/" (closing) followed by " key=[value]" per attribute;
// text and CDATA blocks read "DATA[...]" and "CDATA[...]".
std::string Describe(const XmlBlock* block) {
    if (!block->name) {
        if (block->count != 1) return "nameless with " + std::to_string(block->count) + " attributes";
        return std::string(block->keys[0]) + "[" + block->values[0] + "]";
    }
    std::string text = block->name;
    if (block->closing) text += "/";
    for (int i = 0; i < block->count; i++) text += std::string(" ") + block->keys[i] + "=[" + block->values[i] + "]";
    return text;
}

// Every block up to the end (bounded, so a reader that never ends fails the test).
std::vector<std::string> ReadAll(XmlReader& reader) {
    std::vector<std::string> blocks;
    while (XmlBlock* block = reader.ReadNextBlock()) {
        blocks.push_back(Describe(block));
        if (blocks.size() > 100000) {
            ADD_FAILURE() << "the reader does not end";
            break;
        }
    }
    return blocks;
}

std::vector<std::string> ReadDocument(const std::string& document, XmlReaderKind kind = XML_READER_GAME) {
    XmlReader reader(kind);
    EXPECT_TRUE(reader.OpenMemory(document.data(), document.size())) << document;
    return ReadAll(reader);
}

std::string ScrambledImage(const std::string& text) {
    uint8_t* image = ScrambleDatabaseText(text.data(), static_cast<uint32_t>(text.size()));
    std::string bytes(reinterpret_cast<char*>(image), text.size() + DR_SCRAMBLED_HEADER_SIZE);
    free(image);
    return bytes;
}

std::string CompressedImage(const std::string& text) {
    dr_buffer_t* buffer = DR_Compress(text.data(), static_cast<uint32_t>(text.size()));
    std::string bytes(reinterpret_cast<char*>(buffer->data), static_cast<size_t>(buffer->capacity));
    DR_ReleaseBuffer(buffer);
    return bytes;
}

// A file system of a few in-memory files. A file may declare a size larger than its
// content, and reads fill the rest of the requested bytes with '>' without counting them.
std::map<std::string, std::string> g_files;
std::map<std::string, int64_t> g_declared_sizes;
std::vector<std::string> g_opened;
std::string g_mode;
int g_open_handles = 0;

dr_file_t* FakeOpenFile(const char* path, const char* mode) {
    g_opened.push_back(path);
    g_mode = mode;
    auto found = g_files.find(path);
    if (found == g_files.end()) return nullptr;
    auto declared = g_declared_sizes.find(path);
    const int64_t size = declared != g_declared_sizes.end() ? declared->second : int64_t(found->second.size());
    g_open_handles++;
    return new dr_file_t{strdup(path), size, nullptr};
}

size_t FakeReadFile(void* destination, size_t byte_count, dr_file_t* file) {
    const std::string& content = g_files[file->path];
    const size_t count = byte_count < content.size() ? byte_count : content.size();
    memcpy(destination, content.data(), count);
    memset(static_cast<char*>(destination) + count, '>', byte_count - count);
    return count;
}

void FakeCloseFile(dr_file_t* file) {
    g_open_handles--;
    free(file->path);
    delete file;
}

class XmlReaderFileTest : public XmlReaderTest {
protected:
    void SetUp() override {
        XmlReaderTest::SetUp();
        dr_file_system_api_t* fs = engine_.Fake(&dr_api_t::fs);
        fs->DR_FileSystem_OpenFile = FakeOpenFile;
        fs->DR_FileSystem_ReadFile = FakeReadFile;
        fs->DR_FileSystem_CloseFile = FakeCloseFile;
        g_files.clear();
        g_declared_sizes.clear();
        g_opened.clear();
        g_mode.clear();
        g_open_handles = 0;
    }
    void TearDown() override {
        EXPECT_EQ(g_open_handles, 0) << "every opened file is closed";
        XmlReaderTest::TearDown();
    }

    test_support::TestEngine engine_;
};

TEST_F(XmlReaderTest, ChecksTheProlog) {
    struct Case {
        std::string document;
        bool opens;
        const char* popup;  // null: none
    } cases[] = {
        {"\xEF\xBB\xBF\r\n\n\t <?xml version=\"1.0\"?><a/>", true, nullptr},
        {"<?xml?><a/>", true, nullptr},
        {"<a?><b/>", true, nullptr},  // nothing else of the prolog is examined
        {"x<?xml?><a/>", false, "First non-whitespace char in XML document needs to be '<'. "
                                "First char in 'FromMem' is #120 'x'."},
        {"\xEF\xBB\xBFx<?xml?>", false, "First non-whitespace char in XML document needs to be '<'. "
                                       "First char in 'FromMem' is #120 'x'."},
        {"\xC3\xA9<?xml?>", false, "First non-whitespace char in XML document needs to be '<'. "
                                   "First char in 'FromMem' is #195 '\xC3'."},
        {"  \n\t  ", false, "First non-whitespace char in XML document needs to be '<'. "
                            "First char in 'FromMem' is #0 ' '."},
        {"<root/>", false, "XML document needs to start with line like <?xml versions=... ?>. File 'FromMem' doesn't."},
        {"<?> <a/>", false, "XML document needs to start with line like <?xml versions=... ?>. File 'FromMem' doesn't."},
    };
    for (const Case& c : cases) {
        XmlReader reader;
        bool opened = false;
        const std::string log = CaptureLog([&] { opened = reader.OpenMemory(c.document.data(), c.document.size()); });
        EXPECT_EQ(opened, c.opens) << c.document;
        EXPECT_EQ(reader.IsValid(), c.opens);
        if (c.popup) {
            EXPECT_EQ(CountPopups(log), 1) << log;
            EXPECT_TRUE(HasPopup(log, c.popup)) << log;
        } else {
            EXPECT_EQ(CountPopups(log), 0) << log;
        }
        if (!c.opens) {
            EXPECT_EQ(reader.ReadNextBlock(), nullptr);
            EXPECT_TRUE(reader.IsAtEnd());
        }
    }
}

TEST_F(XmlReaderTest, MemoryOfThreeBytesOrLessFailsSilently) {
    for (const char* text : {"", "<a>", "<?>"}) {
        XmlReader reader;
        bool opened = true;
        const std::string log = CaptureLog([&] { opened = reader.OpenMemory(text, strlen(text)); });
        EXPECT_FALSE(opened) << text;
        EXPECT_EQ(CountPopups(log), 0);
        EXPECT_TRUE(reader.IsAtEnd());
    }
    XmlReader reader;
    EXPECT_FALSE(reader.OpenMemory(nullptr, 20));
}

TEST_F(XmlReaderTest, ReadsTheEncodingOfTheProlog) {
    struct Case {
        const char* prolog;
        const char* encoding;  // null: none
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "UTF-8"},
        {"<?xml version=\"1.0\"?>", nullptr},
        {"<?xml encoding = \" UTF - 16 \" ?>", "UTF-16"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>", "ISO-8859-1"},
        {"<?xml encoding=latin1?>", "latin1"},
        {"<?xml encoding=\"\"?>", nullptr},
        {"<?xml version=\"1.0\"?><!-- encoding=\"x\" -->", nullptr},  // only the prolog counts
    };
    for (const Case& c : cases) {
        XmlReader reader;
        const std::string document = std::string(c.prolog) + "<root/>";
        ASSERT_TRUE(reader.OpenMemory(document.data(), document.size())) << c.prolog;
        if (c.encoding) {
            ASSERT_NE(reader.GetEncoding(), nullptr) << c.prolog;
            EXPECT_STREQ(reader.GetEncoding(), c.encoding);
        } else {
            EXPECT_EQ(reader.GetEncoding(), nullptr) << c.prolog << " gives " << reader.GetEncoding();
        }
        EXPECT_EQ(ReadAll(reader), std::vector<std::string>{"root/"});
    }
}

TEST_F(XmlReaderTest, CutsDocumentsIntoBlocks) {
    struct Case {
        std::string body;
        std::vector<std::string> blocks;
    } cases[] = {
        {"<node   id = \"a\"   value=\"b\"  />", {"node/ id=[a] value=[b]"}},
        {"<node\n\tid=\"a\"\r\n/>", {"node/ id=[a]"}},
        {"<root>\n  <array id=\"x\">\n  </array>\n</root>\n", {"root", "array id=[x]", "array/", "root/"}},
        {"<node id=\"a\"><![CDATA[<b>x</b> & \"q\" <!-- c -->]]></node>",
         {"node id=[a]", "CDATA[<b>x</b> & \"q\" <!-- c -->]", "node/"}},
        {"<node id=\"a\">\n  word\n</node>", {"node id=[a]", "DATA[\n  word\n]", "node/"}},
        {"<a>x &amp; y</a>", {"a", "DATA[x &amp; y]", "a/"}},
        {"<a>say \"hi\" now</a>", {"a", "DATA[say \"hi\" now]", "a/"}},
        {"<a/><!-- c \"q\" <x> --><b/>", {"a/", "b/"}},
        {"<a/>\n<!---->\n<!--x-->\n<b/>", {"a/", "b/"}},
        {"<!DOCTYPE root>\n<root/>", {"DATA[<!DOCTYPE root>]", "root/"}},
        {"<a v=\"x > y\" w=\"p  q\"/>", {"a/ v=[x > y] w=[p  q]"}},
        {"<n id=\"1\" id=\"2\"/>", {"n/ id=[1] id=[2]"}},
        {"<n a-b.c:d_e1=\"v\"/>", {"n/ a-b.c:d_e1=[v]"}},
        {"<a>hi<b/></a>", {"a", "DATA[hi]", "b/", "a/"}},
        // The last element of the text keeps its attributes.
        {"<config a=\"1\" b=\"2\"/>", {"config/ a=[1] b=[2]"}},
        {"<a>\n</a>\ntrailing text", {"a", "a/"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadDocument(kProlog + c.body), c.blocks) << c.body;
    }
}

TEST_F(XmlReaderTest, TellsEndTagsFromSelfClosingTags) {
    // Each block as its name (or "text"), then "+closing" and "+end" for the flags set.
    auto flags = [](const std::string& body) {
        XmlReader reader;
        const std::string document = kProlog + body;
        EXPECT_TRUE(reader.OpenMemory(document.data(), document.size())) << body;
        std::vector<std::string> blocks;
        while (XmlBlock* block = reader.ReadNextBlock()) {
            std::string text = block->name ? block->name : "text";
            if (block->closing) text += "+closing";
            if (block->end_tag) text += "+end";
            blocks.push_back(text);
        }
        return blocks;
    };
    struct Case {
        std::string body;
        std::vector<std::string> blocks;
    } cases[] = {
        {"<a>", {"a"}},
        {"</a>", {"a+closing+end"}},
        {"</a >", {"a+closing+end"}},
        {"<a/>", {"a+closing"}},
        {"<a />", {"a+closing"}},
        {"<a x=\"1\"/>", {"a+closing"}},
        {"<a x=\"1\" />", {"a+closing"}},
        {"</a x=\"1\">", {"a+closing+end"}},
        // The flags of one block do not stay for the next.
        {"</a><b/><c>text</c><d/>", {"a+closing+end", "b+closing", "c", "text", "c+closing+end", "d+closing"}},
        {"<node></node><node /></node>", {"node", "node+closing+end", "node+closing", "node+closing+end"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flags(c.body), c.blocks) << c.body;
    }
}

TEST_F(XmlReaderTest, ResolvesEscapesAndEntitiesInAttributeValues) {
    struct Case {
        const char* written;
        const char* value;
    } cases[] = {
        {"a\\\"b", "a\"b"},
        {"A &amp;amp; B", "A &amp; B"},
        {"&quot;", "\""},
        {"&amp;quot;", "&quot;"},
        {"&quot;&amp;&lt;", "\"&&lt;"},
        {"&lt;b&gt; &apos;", "&lt;b&gt; &apos;"},
        {"a\\\\b", "a\\b"},
        {"\\\\", "\\"},
        {"1\\n2", "1\n2"},
        {"\\t\\r", "\t\r"},
        {"a\\qb", "ab"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string document = kProlog + "<n v=\"" + c.written + "\"/>";
        EXPECT_EQ(ReadDocument(document), std::vector<std::string>{std::string("n/ v=[") + c.value + "]"})
            << c.written;
    }
}

// Each row spells one tag in the forms databases use and in forms only the tokenizer's
// rules read (spaces around '=', escaped quotes, '!', comments, '-' in keys, a tag that
// stops being plain after some pairs); each gives the same block, and every value length
// is the length of the value text.
TEST_F(XmlReaderTest, EverySpellingOfATagGivesItsBlock) {
    struct Case {
        const char* tag;
        const char* block;
    } cases[] = {
        {"<node id=\"a\" hp=\"3\" />", "node/ id=[a] hp=[3]"},
        {"<node\n\tid=\"a\"\n\thp=\"3\"\n\t/>", "node/ id=[a] hp=[3]"},
        {"<node id = \"a\"  hp= \"3\">", "node id=[a] hp=[3]"},
        {"<node id=\"a b>c=d\" >", "node id=[a b>c=d]"},
        {"<node id=\"Watch out!\"/>", "node/ id=[Watch out!]"},
        {"<node id=\"a &amp; b\" q=\"&quot;x&quot;\"/>", "node/ id=[a & b] q=[\"x\"]"},
        {"<node id=\"1\\n2\" t=\"\\t\"/>", "node/ id=[1\n2] t=[\t]"},
        {"<node a = \"x\" b=\"y\" d=\"\\\"q\" />", "node/ a=[x] b=[y] d=[\"q]"},
        {"<node a=\"x\" ends-with=\"\\\\\"/>", "node/ a=[x] ends-with=[\\]"},
        {"<node a=\"x\" <!-- note --> b=\"y\"/>", "node/ a=[x] b=[y]"},
        {"<node a=\"\" b=\"\"/>", "node/ a=[] b=[]"},
        {"<node/>", "node/"},
        {"<node >", "node"},
        {"</node >", "node/"},
    };
    for (const Case& c : cases) {
        const std::string document = kProlog + c.tag + "<after/>";
        XmlReader reader;
        ASSERT_TRUE(reader.OpenMemory(document.data(), document.size()));
        XmlBlock* block = reader.ReadNextBlock();
        ASSERT_NE(block, nullptr) << c.tag;
        EXPECT_EQ(Describe(block), c.block) << c.tag;
        for (int i = 0; i < block->count; i++) EXPECT_EQ(block->value_lengths[i], strlen(block->values[i])) << c.tag;
        // The document after the tag reads on as written.
        block = reader.ReadNextBlock();
        ASSERT_NE(block, nullptr) << c.tag;
        EXPECT_EQ(Describe(block), "after/") << c.tag;
    }
}

TEST_F(XmlReaderTest, ReportsParsingErrorsWithLineAndPlace) {
    struct Case {
        std::string body;  // after a one-line prolog
        std::vector<std::string> blocks_before;
        std::vector<std::string> popups;
    } cases[] = {
        {"<root>\n<node id=\"a\"b/>\n</root>\n",
         {"root"},
         {"Parsing error (Unexpected character after value definition.) around line 3 in XML 'FromMem'. "
          "Unexpected character 'b' (62) at:\n'\"b/>\n</root>\n'"}},
        {"<root>\n<node id=a/>\n</root>\n",
         {"root"},
         {"Parsing error (Expecting \" character to start value definition (all values must be defined "
          "name=\"value\" with quotes).) around line 3 in XML 'FromMem'. Unexpected character 'a' (61) at:\n"
          "'>\n</root>\n'",
          "Parsing error (Reading next block (case #2)) around line 3 in XML 'FromMem'. "
          "Unexpected character ' ' (0) at:\n'>\n</root>\n'"}},
        {"<root>a > b</root>",
         {"root"},
         {"Parsing error (not expecting '>') around line 2 in XML 'FromMem'. "
          "Unexpected character '>' (3e) at:\n'> b</root>'"}},
        {"<root><>",
         {"root"},
         {"Parsing error (not expecting '<' yet) around line 2 in XML 'FromMem'. "
          "Unexpected character '>' (3e) at:\n'>'"}},
        {"<root>\n\n<<a>",
         {"root"},
         {"Parsing error (not expecting another '<') around line 4 in XML 'FromMem'. "
          "Unexpected character '<' (3c) at:\n'<a>'"}},
        {"<root>\n<!-- a\n <!-- b --> -->\n</root>",
         {"root"},
         {"Parsing error (New comment block start within a comment block.) around line 4 in XML 'FromMem'. "
          "Unexpected character '<' (3c) at:\n'<!-- b --> -->\n</root>'"}},
        {"<root>\n<!-- a\n",
         {"root"},
         {"Parsing error (Comment block not ended properly.) around line 4 in XML 'FromMem'. "
          "Unexpected character ' ' (20) at:\n''"}},
        {"<root>\n<![CDATA[abc]>",
         {"root"},
         {"Parsing error ('![CDATA[' does not end with ']]>' pattern.) around line 3 in XML 'FromMem'. "
          "Unexpected character ' ' (20) at:\n'![CDATA[abc]>'"}},
        {"<root>\n<node id/>\n",
         {"root"},
         {"Parsing error (Reading next block (case #1)) around line 3 in XML 'FromMem'. "
          "Unexpected character ' ' (0) at:\n'>\n'"}},
        {"<a i$d=\"1\"/>",
         {},
         {"Parsing error (Reading next block (case #1)) around line 2 in XML 'FromMem'. "
          "Unexpected character ' ' (0) at:\n'>'"}},
        {"<a 1d=\"1\"/>",
         {},
         {"Parsing error (Reading next block (case #1)) around line 2 in XML 'FromMem'. "
          "Unexpected character ' ' (0) at:\n'>'"}},
        {"<a\r\n b=\"1\"\r\n c=\"2\" d>\r\n<e/>",
         {},
         {"Parsing error (Reading next block (case #1)) around line 4 in XML 'FromMem'. "
          "Unexpected character ' ' (0) at:\n'>\r\n<e/>'"}},
    };
    for (const Case& c : cases) {
        XmlReader reader;
        const std::string document = kProlog + c.body;
        ASSERT_TRUE(reader.OpenMemory(document.data(), document.size()));
        std::vector<std::string> blocks;
        const std::string log = CaptureLog([&] { blocks = ReadAll(reader); });
        EXPECT_EQ(blocks, c.blocks_before) << c.body;
        EXPECT_EQ(CountPopups(log), static_cast<int>(c.popups.size())) << log;
        for (const std::string& popup : c.popups) EXPECT_TRUE(HasPopup(log, popup)) << log << "\nwanted:\n" << popup;
        EXPECT_FALSE(reader.IsValid());
        EXPECT_TRUE(reader.IsAtEnd());
        EXPECT_EQ(reader.ReadNextBlock(), nullptr);
    }
}

TEST_F(XmlReaderTest, QuotesAtMostTwoHundredFiftyFourCharacters) {
    const std::string tail(300, 'z');
    const std::string document = kProlog + "<root>>" + tail;
    XmlReader reader;
    ASSERT_TRUE(reader.OpenMemory(document.data(), document.size()));
    const std::string log = CaptureLog([&] { ReadAll(reader); });
    EXPECT_TRUE(HasPopup(log, "Parsing error (not expecting '>') around line 2 in XML 'FromMem'. "
                              "Unexpected character '>' (3e) at:\n'>" +
                                  tail.substr(0, 253) + "'"))
        << log;
}

TEST_F(XmlReaderTest, ReportsTheAttributeLimitWhenTheLastSlotIsFilled) {
    struct Case {
        XmlReaderKind kind;
        int attributes;
        int stored;
        const char* popup;
    } cases[] = {
        {XML_READER_GAME, 1023, 1023, nullptr},
        {XML_READER_GAME, 1024, 1024, "Too many blocks (1024 limit) in object 'e' in xml 'FromMem'."},
        {XML_READER_GAME, 1100, 1024, "Too many blocks (1024 limit) in object 'e' in xml 'FromMem'."},
        {XML_READER_ENGINE, 511, 511, nullptr},
        {XML_READER_ENGINE, 512, 512, "Too many blocks (512 limit) in object 'e' in xml 'FromMem'."},
        {XML_READER_ENGINE, 600, 512, "Too many blocks (512 limit) in object 'e' in xml 'FromMem'."},
    };
    for (const Case& c : cases) {
        std::string document = kProlog + "<e";
        for (int i = 0; i < c.attributes; i++) document += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        document += "/><next/>";
        XmlReader reader(c.kind);
        ASSERT_TRUE(reader.OpenMemory(document.data(), document.size()));
        const XmlBlock* block = nullptr;
        const std::string log = CaptureLog([&] { block = reader.ReadNextBlock(); });
        ASSERT_NE(block, nullptr);
        EXPECT_STREQ(block->name, "e");
        EXPECT_TRUE(block->closing);
        ASSERT_EQ(block->count, c.stored) << c.attributes;
        const std::string last = std::to_string(c.stored - 1);
        EXPECT_EQ(std::string(block->keys[c.stored - 1]), "a" + last);
        EXPECT_EQ(std::string(block->values[c.stored - 1]), last);
        if (c.popup) {
            EXPECT_EQ(CountPopups(log), 1) << log;
            EXPECT_TRUE(HasPopup(log, c.popup)) << log;
        } else {
            EXPECT_EQ(CountPopups(log), 0) << log;
        }
        EXPECT_EQ(ReadAll(reader), std::vector<std::string>{"next/"});
    }
}

TEST_F(XmlReaderTest, LongTagsAreCutAndLongTextOverruns) {
    struct Case {
        XmlReaderKind kind;
        int limit;
    } cases[] = {{XML_READER_GAME, 65535}, {XML_READER_ENGINE, 16383}};
    for (const Case& c : cases) {
        // A tag beyond the limit keeps its first characters; reading goes on after it.
        const std::string document = kProlog + "<e v=\"" + std::string(c.limit + 100, 'x') + "\"/><f/>";
        XmlReader reader(c.kind);
        ASSERT_TRUE(reader.OpenMemory(document.data(), document.size()));
        const XmlBlock* block = reader.ReadNextBlock();
        ASSERT_NE(block, nullptr);
        EXPECT_STREQ(block->name, "e");
        ASSERT_EQ(block->count, 1);
        EXPECT_EQ(strlen(block->values[0]), size_t(c.limit) - strlen("<e v=\""));
        EXPECT_EQ(ReadAll(reader), std::vector<std::string>{"f/"});

        // Text between tags may fill the buffer exactly; one more character overruns it.
        const std::string fits = kProlog + "<a>" + std::string(c.limit, 't') + "</a>";
        std::vector<std::string> blocks = ReadDocument(fits, c.kind);
        ASSERT_EQ(blocks.size(), 3u);
        EXPECT_EQ(blocks[1].size(), size_t(c.limit) + strlen("DATA[]"));

        const std::string overruns = kProlog + "<a>" + std::string(c.limit + 1, 't') + "</a>";
        XmlReader overrun_reader(c.kind);
        ASSERT_TRUE(overrun_reader.OpenMemory(overruns.data(), overruns.size()));
        const std::string log = CaptureLog([&] { blocks = ReadAll(overrun_reader); });
        EXPECT_EQ(blocks, std::vector<std::string>{"a"});
        EXPECT_TRUE(HasPopup(log, "Parsing error (buffer overrun) around line 2 in XML 'FromMem'. "
                                  "Unexpected character ' ' (20) at:\n't</a>'"))
            << log.substr(0, 300);
    }
}

TEST_F(XmlReaderTest, UnpacksAndUnscramblesMemoryTextInTheGameReaderOnly) {
    const std::string document = kProlog + "<root><a v=\"1\"/></root>";
    const std::vector<std::string> blocks = {"root", "a/ v=[1]", "root/"};
    const std::string images[] = {
        CompressedImage(document),
        ScrambledImage(document),
        CompressedImage(ScrambledImage(document)),
    };
    for (const std::string& image : images) {
        EXPECT_EQ(ReadDocument(image, XML_READER_GAME), blocks);

        XmlReader engine_reader(XML_READER_ENGINE);
        bool opened = true;
        const std::string log = CaptureLog([&] { opened = engine_reader.OpenMemory(image.data(), image.size()); });
        EXPECT_FALSE(opened);
        EXPECT_TRUE(HasPopup(log, "First non-whitespace char in XML document needs to be '<'.")) << log;
    }
}

TEST_F(XmlReaderTest, AScrambledTextWithAChangedByteFailsSilently) {
    const std::string document = kProlog + "<root/>";
    std::string image = ScrambledImage(document);
    image[DR_SCRAMBLED_HEADER_SIZE + 5] ^= 0x10;
    XmlReader reader;
    bool opened = true;
    const std::string log = CaptureLog([&] { opened = reader.OpenMemory(image.data(), image.size()); });
    EXPECT_FALSE(opened);
    EXPECT_EQ(CountPopups(log), 0) << log;
    EXPECT_EQ(reader.ReadNextBlock(), nullptr);
    EXPECT_TRUE(reader.IsAtEnd());
}

TEST_F(XmlReaderTest, ATagWithTwentyOneBytesIsReadAsPlainText) {
    const std::string image = std::string(DR_SCRAMBLED_TEXT_TAG, 14) + "1234567";
    ASSERT_EQ(image.size(), 21u);
    XmlReader reader;
    bool opened = true;
    const std::string log = CaptureLog([&] { opened = reader.OpenMemory(image.data(), image.size()); });
    EXPECT_FALSE(opened);
    const int first = static_cast<uint8_t>(DR_SCRAMBLED_TEXT_TAG[0]);
    EXPECT_TRUE(HasPopup(log, "First non-whitespace char in XML document needs to be '<'. First char in 'FromMem' is #" +
                                  std::to_string(first) + " '" + std::string(1, DR_SCRAMBLED_TEXT_TAG[0]) + "'."))
        << log;
}

TEST_F(XmlReaderTest, EveryPrefixOfADocumentReadsToAnEnd) {
    const std::string document =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<!-- list -->\n"
        "<array id=\"items\" kind=\"a &amp; b\">\n<node id=\"1\" text=\"say \\\"hi\\\"\n\"/>\n"
        "<node id=\"2\"><![CDATA[<b>bold</b>]]></node>\n<node id=\"3\">\n  body\n</node>\n</array>\n</root>\n";
    for (XmlReaderKind kind : {XML_READER_GAME, XML_READER_ENGINE}) {
        for (size_t length = 0; length <= document.size(); length++) {
            XmlReader reader(kind);
            CaptureLog([&] {
                if (reader.OpenMemory(document.data(), length)) ReadAll(reader);
            });
            EXPECT_TRUE(reader.IsAtEnd() || !reader.IsValid()) << length;
        }
    }
    EXPECT_EQ(ReadDocument(document).size(), 11u);
}

TEST_F(XmlReaderTest, ReopeningDropsTheFormerDocument) {
    XmlReader reader;
    const std::string first = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/><b/>";
    ASSERT_TRUE(reader.OpenMemory(first.data(), first.size()));
    ASSERT_NE(reader.ReadNextBlock(), nullptr);
    const std::string second = kProlog + "<c/>";
    ASSERT_TRUE(reader.OpenMemory(second.data(), second.size()));
    EXPECT_EQ(reader.GetEncoding(), nullptr);
    EXPECT_EQ(ReadAll(reader), std::vector<std::string>{"c/"});

    bool opened = true;
    CaptureLog([&] { opened = reader.OpenMemory("junk text", 9); });
    EXPECT_FALSE(opened);
    EXPECT_EQ(reader.ReadNextBlock(), nullptr);
    EXPECT_TRUE(reader.IsAtEnd());
    reader.ClearFileName();
    EXPECT_EQ(reader.GetFileName(), nullptr);
}

TEST_F(XmlReaderFileTest, ReadsAFileThroughTheFileSystem) {
    g_files["res://data/items.xml"] = kProlog + "<root><a/></root>";
    XmlReader reader;
    ASSERT_TRUE(reader.OpenFile("res://data/items.xml"));
    EXPECT_EQ(g_mode, "rb");
    EXPECT_STREQ(reader.GetFileName(), "res://data/items.xml");
    EXPECT_EQ(ReadAll(reader), (std::vector<std::string>{"root", "a/", "root/"}));
}

TEST_F(XmlReaderFileTest, FailsSilentlyWithoutAFile) {
    XmlReader reader;
    bool results[3] = {true, true, true};
    const std::string log = CaptureLog([&] {
        results[0] = reader.OpenFile("res://missing.xml");
        results[1] = reader.OpenFile("");
        results[2] = reader.OpenFile(nullptr);
    });
    for (bool result : results) EXPECT_FALSE(result);
    EXPECT_EQ(g_opened, std::vector<std::string>{"res://missing.xml"});
    EXPECT_EQ(CountPopups(log), 0) << log;
    EXPECT_EQ(reader.ReadNextBlock(), nullptr);
}

TEST_F(XmlReaderFileTest, NamesTheFileInItsReports) {
    g_files["user://bad.xml"] = "<root/>";
    g_files["user://broken.xml"] = kProlog + "<root>>";
    XmlReader reader;
    std::string log = CaptureLog([&] { EXPECT_FALSE(reader.OpenFile("user://bad.xml")); });
    EXPECT_TRUE(HasPopup(log, "XML document needs to start with line like <?xml versions=... ?>. "
                              "File 'user://bad.xml' doesn't."))
        << log;
    ASSERT_TRUE(reader.OpenFile("user://broken.xml"));
    log = CaptureLog([&] { ReadAll(reader); });
    EXPECT_TRUE(HasPopup(log, "Parsing error (not expecting '>') around line 2 in XML 'user://broken.xml'.")) << log;
}

TEST_F(XmlReaderFileTest, UsesOnlyTheBytesReallyRead) {
    // The file shrank after its size was taken: the bytes past the read count are not text.
    g_files["res://short.xml"] = kProlog + "<a/>";
    g_declared_sizes["res://short.xml"] = 200;
    XmlReader reader;
    ASSERT_TRUE(reader.OpenFile("res://short.xml"));
    std::vector<std::string> blocks;
    const std::string log = CaptureLog([&] { blocks = ReadAll(reader); });
    EXPECT_EQ(blocks, std::vector<std::string>{"a/"});
    EXPECT_EQ(CountPopups(log), 0) << log;
}

TEST_F(XmlReaderFileTest, BothReadersUnscrambleFilesAndOnlyTheGameReaderUnpacks) {
    const std::string document = kProlog + "<root><a/></root>";
    const std::vector<std::string> blocks = {"root", "a/", "root/"};
    g_files["res://scrambled.xml"] = ScrambledImage(document);
    g_files["res://packed.xml"] = CompressedImage(document);
    std::string changed = ScrambledImage(document);
    changed[DR_SCRAMBLED_HEADER_SIZE + 9] ^= 1;
    g_files["res://changed.xml"] = changed;

    for (XmlReaderKind kind : {XML_READER_GAME, XML_READER_ENGINE}) {
        XmlReader reader(kind);
        ASSERT_TRUE(reader.OpenFile("res://scrambled.xml"));
        EXPECT_EQ(ReadAll(reader), blocks);

        std::string log = CaptureLog([&] { EXPECT_FALSE(reader.OpenFile("res://changed.xml")); });
        EXPECT_EQ(CountPopups(log), 0) << log;

        bool opened = false;
        log = CaptureLog([&] { opened = reader.OpenFile("res://packed.xml"); });
        EXPECT_EQ(opened, kind == XML_READER_GAME);
        if (opened) {
            EXPECT_EQ(ReadAll(reader), blocks);
        }
    }
}

}  // namespace
