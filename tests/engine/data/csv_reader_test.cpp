#include "engine/data/csv_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/file_system.h"
#include "tests/support/memory_files.h"

namespace {

// A read-only in-memory file system: the files, and how many bytes a file gives before
// its reads fail (to stand for a read error).
std::map<std::string, std::string>& g_files = test_support::MemoryFiles().files;
size_t& g_readable_bytes = test_support::MemoryFiles().readable_bytes;
int& g_open_files = test_support::MemoryFiles().open_files;

class CSVReaderTest : public testing::Test {
protected:
    void SetUp() override {
        test_support::UseMemoryFiles(engine_);
        test_support::MemoryFiles().read_only = true;
    }
    void TearDown() override {
        EXPECT_EQ(g_open_files, 0);
    }

    // Every field ReadField gives, null ones as "<null>", until the reader is at its end
    // (at most limit calls).
    static std::vector<std::string> ReadAll(CSVReader* reader, int max = 4095, int limit = 64) {
        std::vector<std::string> fields;
        std::vector<char> buffer(static_cast<size_t>(max) + 1);
        for (int i = 0; i < limit && !reader->IsAtEnd(); i++) {
            const char* field = reader->ReadField(buffer.data(), max);
            fields.push_back(field ? field : "<null>");
        }
        return fields;
    }

    static std::vector<std::string> Header(const CSVReader& reader) {
        std::vector<std::string> names;
        for (int i = 0; i < reader.GetColumnCount(); i++) names.push_back(reader.GetColumnName(i));
        return names;
    }

    test_support::TestEngine engine_;
};

TEST_F(CSVReaderTest, ReadsHeaderAndFields) {
    struct Case {
        const char* text;
        std::vector<std::string> header;
        std::vector<std::string> fields;
    } cases[] = {
        {"x;y;z\n1;2;3\n", {"x", "y", "z"}, {"1", "2", "3"}},
        {"x;y;z\r\n1;2;3\r\n", {"x", "y", "z"}, {"1", "2", "3"}},
        {"name;hp\nimp;3\norc;7\n", {"name", "hp"}, {"imp", "3", "orc", "7"}},
        // Empty fields between separators are empty texts.
        {"a;b\n;x\n", {"a", "b"}, {"", "x"}},
        // No quoting: a ';' inside quotes still separates, and the quotes stay.
        {"a;b\n\"p;q\";r\n", {"a", "b"}, {"\"p", "q\"", "r"}},
        // Row ends do not re-align: a third field moves into the next row.
        {"a;b\n1;2;3\n4;5\n", {"a", "b"}, {"1", "2", "3", "4", "5"}},
    };
    for (const Case& c : cases) {
        g_files["res://t.csv"] = c.text;
        CSVReader reader;
        ASSERT_TRUE(reader.Open("res://t.csv")) << c.text;
        EXPECT_EQ(Header(reader), c.header) << c.text;
        EXPECT_EQ(ReadAll(&reader), c.fields) << c.text;
        EXPECT_TRUE(reader.IsAtEnd()) << c.text;
    }
}

TEST_F(CSVReaderTest, LastFieldWithoutRowEndIsKept) {
    // A last field cut off by the end of the file is a field like any other, also when it
    // holds a single character.
    struct Case {
        const char* text;
        std::vector<std::string> fields;
    } cases[] = {
        {"a;b\n1;2", {"1", "2"}},
        {"a;b\n1;22", {"1", "22"}},
        {"a;b\n1;2\r", {"1", "2"}},
        // A trailing carriage return alone is no field.
        {"a;b\n1;\r", {"1", "<null>"}},
    };
    for (const Case& c : cases) {
        g_files["res://t.csv"] = c.text;
        CSVReader reader;
        ASSERT_TRUE(reader.Open("res://t.csv"));
        EXPECT_EQ(ReadAll(&reader), c.fields) << c.text;
        EXPECT_TRUE(reader.IsAtEnd());
    }
}

TEST_F(CSVReaderTest, FilesWithoutColumns) {
    // Text without separator or row end: no column, ReadField gives null at once and the
    // reader never reaches its end by reading.
    g_files["res://plain.csv"] = "just text";
    CSVReader reader;
    ASSERT_TRUE(reader.Open("res://plain.csv"));
    EXPECT_EQ(reader.GetColumnCount(), 0);
    char buffer[16];
    EXPECT_EQ(reader.ReadField(buffer, 15), nullptr);
    EXPECT_FALSE(reader.IsAtEnd());
    EXPECT_EQ(reader.GetColumnName(0), nullptr);

    // An empty file: no column, at its end at once.
    g_files["res://empty.csv"] = "";
    ASSERT_TRUE(reader.Open("res://empty.csv"));
    EXPECT_EQ(reader.GetColumnCount(), 0);
    EXPECT_TRUE(reader.IsAtEnd());
    EXPECT_EQ(reader.ReadField(buffer, 15), nullptr);

    // Separators but no row end: only the separators count.
    g_files["res://line.csv"] = "a;b;c";
    ASSERT_TRUE(reader.Open("res://line.csv"));
    EXPECT_EQ(Header(reader), (std::vector<std::string>{"a", "b"}));
}

TEST_F(CSVReaderTest, LongTextsAreCut) {
    const std::string long_name(600, 'n');
    g_files["res://t.csv"] = long_name + ";b\n" + std::string(20, 'v') + ";w\n";
    CSVReader reader;
    ASSERT_TRUE(reader.Open("res://t.csv"));
    EXPECT_EQ(std::string(reader.GetColumnName(0)), std::string(511, 'n'));
    EXPECT_STREQ(reader.GetColumnName(1), "b");
    // A field longer than max keeps max characters; the rest of it is skipped.
    EXPECT_EQ(ReadAll(&reader, 8), (std::vector<std::string>{std::string(8, 'v'), "w"}));
}

TEST_F(CSVReaderTest, ArgumentsAndStates) {
    char buffer[8];
    CSVReader reader;
    // Nothing open.
    EXPECT_EQ(reader.ReadField(buffer, 7), nullptr);
    EXPECT_EQ(reader.GetColumnCount(), 0);
    EXPECT_FALSE(reader.Open("res://missing.csv"));
    EXPECT_FALSE(reader.Open(nullptr));

    g_files["res://t.csv"] = "a;b\n1;2\n";
    ASSERT_TRUE(reader.Open("res://t.csv"));
    EXPECT_EQ(reader.ReadField(nullptr, 7), nullptr);
    EXPECT_EQ(reader.ReadField(buffer, 0), nullptr);
    EXPECT_EQ(reader.GetColumnName(-1), nullptr);
    EXPECT_EQ(reader.GetColumnName(2), nullptr);
    EXPECT_EQ(g_open_files, 1);

    // Opening again closes the first file and reads the new header.
    g_files["res://u.csv"] = "k\nv\n";
    ASSERT_TRUE(reader.Open("res://u.csv"));
    EXPECT_EQ(g_open_files, 1);
    EXPECT_EQ(Header(reader), (std::vector<std::string>{"k"}));

    reader.Close();
    EXPECT_EQ(g_open_files, 0);
    EXPECT_EQ(reader.GetColumnCount(), 0);
    EXPECT_EQ(reader.GetColumnName(0), nullptr);
    EXPECT_EQ(reader.ReadField(buffer, 7), nullptr);
}

TEST_F(CSVReaderTest, ReadErrorEndsTheText) {
    // The file claims 12 bytes but gives only 9: the text ends there, the reader is at its
    // end and does not spin.
    g_files["res://t.csv"] = "a;b\n11;22;33";
    g_readable_bytes = 9;
    CSVReader reader;
    ASSERT_TRUE(reader.Open("res://t.csv"));
    EXPECT_EQ(ReadAll(&reader), (std::vector<std::string>{"11", "22"}));
    EXPECT_TRUE(reader.IsAtEnd());
}

}  // namespace
