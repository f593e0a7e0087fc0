// Tests of binary containers: the exact bytes of both forms, reading them back from files
// and memory, and damaged images that must be refused without reading outside them.
//
// The golden files in tests/engine/data/golden and the fuzz seeds are written by this test's
// own image builder (not by the container code):
//   CONTAINER_GOLDEN_DIR=tests/engine/data/golden CONTAINER_SEED_DIR=fuzz/container_reader_seeds
//     <build>/tests/engine/data/test_engine_data_binary_container_test --gtest_filter='*Golden*:*Seed*'
#include "engine/data/binary_container.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/file_system.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/project_resources.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"

namespace {

// ---- An image builder, written from the format ----

struct Entry {
    std::string name;
    std::string data;
};

class ImageBuilder {
public:
    explicit ImageBuilder(bool big_endian = false) : big_endian_(big_endian) {}
    ImageBuilder& Name(const std::string& name) {
        bytes_ += name;
        bytes_.push_back('\0');
        return *this;
    }
    ImageBuilder& Int(int32_t value) {
        const uint32_t bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; i++) {
            const int shift = big_endian_ ? 8 * (3 - i) : 8 * i;
            bytes_.push_back(static_cast<char>((bits >> shift) & 0xff));
        }
        return *this;
    }
    ImageBuilder& Raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    ImageBuilder& Header(int32_t file_size = 0) {
        return Name("DRABEX_CONTAINER").Name("VERSION").Int(1).Name("FILE_SIZE").Int(file_size);
    }
    ImageBuilder& Segment(const Entry& entry) {
        return Name("SEGMENT")
            .Int(static_cast<int32_t>(entry.name.size() + 1 + entry.data.size()))
            .Name(entry.name)
            .Int(static_cast<int32_t>(entry.data.size()))
            .Raw(entry.data)
            .Name("SEGMENT_END");
    }
    ImageBuilder& End() { return Name("CONTAINER_END"); }
    const std::string& Bytes() const { return bytes_; }

private:
    bool big_endian_;
    std::string bytes_;
};

std::string PlainImage(const std::vector<Entry>& entries, bool big_endian = false) {
    ImageBuilder image(big_endian);
    image.Header();
    for (const Entry& entry : entries) image.Segment(entry);
    return image.End().Bytes();
}

std::string CompressedImage(const std::string& plain) {
    dr_buffer_t* block = DR_Compress(plain.data(), static_cast<uint32_t>(plain.size()));
    EXPECT_NE(nullptr, block);
    if (!block) return "";
    std::string bytes("DRABEX_COMPRESS", 16);
    bytes.append(reinterpret_cast<const char*>(block->data), static_cast<size_t>(block->capacity));
    DR_ReleaseBuffer(block);
    return bytes;
}

const std::string kBinary("\0\x01\xff\r\n\0SEGMENT_END\0", 18);

// ---- An in-memory file system; opening for writing empties the file ----

std::map<std::string, std::string>& g_files = test_support::MemoryFiles().files;
int& g_open_files = test_support::MemoryFiles().open_files;

// The popups' texts in order; one not at level 1 is marked "wrong level: ".
std::vector<std::string> Popups() {
    std::vector<std::string> popups;
    for (const test_support::RecordedMessage& popup : test_support::Messages(test_support::MessageKind::kPopup)) {
        popups.push_back(popup.level == 1 ? popup.text : "wrong level: " + popup.text);
    }
    return popups;
}

std::string Golden(const char* name) { return SourceTreeFile("tests/engine/data/golden", name); }

std::string Text(const dr_buffer_t* buffer) {
    return std::string(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->length));
}

// The container's segments as (name, data) pairs, in order.
std::vector<Entry> Entries(const BinaryContainer& container) {
    std::vector<Entry> entries;
    for (int i = 0; i < container.GetSegmentCount(); i++) {
        const BinaryContainerSegment* segment = container.GetSegmentAt(i);
        entries.push_back({segment->name.c_str(),
                          std::string(reinterpret_cast<const char*>(segment->data), static_cast<size_t>(segment->data_size))});
    }
    return entries;
}

bool operator==(const Entry& a, const Entry& b) { return a.name == b.name && a.data == b.data; }

void AddEntries(BinaryContainer* container, const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) {
        ASSERT_NE(nullptr, container->AddSegment(entry.name.c_str(), entry.data.data(),
                                                 static_cast<int32_t>(entry.data.size()), true));
    }
}

// A buffer over exactly the image's bytes (heap storage of that size, so reading past it
// is caught), as a parser reads it: length = size, read position 0.
struct ExactBuffer {
    explicit ExactBuffer(const std::string& bytes) {
        buffer = DR_CreateBuffer(static_cast<int32_t>(bytes.size()));
        if (!bytes.empty()) memcpy(buffer->data, bytes.data(), bytes.size());
        buffer->length = static_cast<int32_t>(bytes.size());
        buffer->read_position = 0;
    }
    ~ExactBuffer() { DR_ReleaseBuffer(buffer); }
    ExactBuffer(const ExactBuffer&) = delete;
    ExactBuffer& operator=(const ExactBuffer&) = delete;
    bool Holds(const void* pointer) const {
        const uint8_t* p = static_cast<const uint8_t*>(pointer);
        return p >= buffer->data && p <= buffer->data + buffer->length;
    }
    dr_buffer_t* buffer;
};

class BinaryContainerTest : public testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages().Set(&dr_api_t::DR_Log, test_support::IgnoreLog);
        test_support::UseMemoryFiles(engine_);
    }
    void TearDown() override {
        EXPECT_EQ(0, g_open_files);
    }

    // Loads bytes from memory (in place, then copied) and as a file; every way must agree.
    // Returns the popups of the memory load and of the file load.
    void LoadAllWays(const std::string& bytes, bool expected, std::vector<std::string>* memory_popups,
                     std::vector<std::string>* file_popups) {
        for (int keep = 0; keep < 2; keep++) {
            test_support::ClearMessages();
            ExactBuffer image(bytes);
            BinaryContainer container;
            EXPECT_EQ(expected, container.LoadFromBuffer(image.buffer, keep)) << "keep " << keep;
            if (!expected) {
                EXPECT_EQ(0, container.GetSegmentCount());
                EXPECT_EQ(nullptr, container.input_buffer);
            }
            if (keep == 0) *memory_popups = Popups();
            EXPECT_EQ(*memory_popups, Popups()) << "keep " << keep;
            container.Close();
        }
        test_support::ClearMessages();
        g_files["res://c.bin"] = bytes;
        BinaryContainer container;
        EXPECT_EQ(expected, container.LoadFromFile("res://c.bin"));
        if (!expected) {
            EXPECT_EQ(0, container.GetSegmentCount());
        }
        EXPECT_EQ(nullptr, container.file);
        EXPECT_EQ(0, g_open_files);
        *file_popups = Popups();
        container.Close();
    }

    test_support::TestEngine engine_;
};

// ---- Exact bytes ----

struct GoldenCase {
    const char* file_name;
    std::vector<Entry> entries;
    bool compress;
};

std::vector<GoldenCase> GoldenCases() {
    return {
        {"container_empty.bin", {}, false},
        {"container_one_segment.bin", {{"INFO", "abc"}}, false},
        {"container_compressed.bin", {{"INFO", "abc"}}, true},
    };
}

std::string BuildGolden(const GoldenCase& c) {
    const std::string plain = PlainImage(c.entries);
    return c.compress ? CompressedImage(plain) : plain;
}

TEST_F(BinaryContainerTest, GoldenFilesMatchTheFormat) {
    const char* directory = getenv("CONTAINER_GOLDEN_DIR");
    for (const GoldenCase& c : GoldenCases()) {
        const std::string built = BuildGolden(c);
        if (directory) fs_test::WriteNative(std::string(directory) + "/" + c.file_name, built);
        EXPECT_EQ(built, Golden(c.file_name)) << c.file_name;
    }
    EXPECT_EQ(57u, Golden("container_empty.bin").size());
    EXPECT_EQ(57u + 36u, Golden("container_one_segment.bin").size());
}

TEST_F(BinaryContainerTest, WritesTheGoldenBytesToBuffersAndFiles) {
    for (const GoldenCase& c : GoldenCases()) {
        const std::string golden = Golden(c.file_name);
        ASSERT_FALSE(golden.empty()) << c.file_name;
        BinaryContainer container;
        AddEntries(&container, c.entries);

        dr_buffer_t* buffer = container.SaveToBuffer(c.compress);
        ASSERT_NE(nullptr, buffer) << c.file_name;
        EXPECT_EQ(golden, Text(buffer)) << c.file_name;
        EXPECT_EQ(0, buffer->read_position);
        EXPECT_EQ(0, buffer->byte_swap);
        DR_ReleaseBuffer(buffer);

        EXPECT_TRUE(container.SaveToFile("user://c.bin", c.compress)) << c.file_name;
        EXPECT_EQ(golden, g_files["user://c.bin"]) << c.file_name;
        EXPECT_EQ(nullptr, container.file);
        container.Close();
    }
    EXPECT_TRUE(Popups().empty());
}

TEST_F(BinaryContainerTest, ByteSwappedFilesStoreBigEndianFields) {
    const std::vector<Entry> entries = {{"INFO", "abc"}, {"CELLS", std::string(300, 'x')}};
    BinaryContainer container;
    AddEntries(&container, entries);
    container.byte_swap = true;
    ASSERT_TRUE(container.SaveToFile("user://big.bin", false));
    EXPECT_EQ(PlainImage(entries, true), g_files["user://big.bin"]);

    // Memory images stay little-endian whatever the switch says.
    dr_buffer_t* buffer = container.SaveToBuffer(false);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(PlainImage(entries), Text(buffer));
    DR_ReleaseBuffer(buffer);
    container.Close();

    BinaryContainer swapped;
    swapped.byte_swap = true;
    ASSERT_TRUE(swapped.LoadFromFile("user://big.bin"));
    EXPECT_EQ(entries, Entries(swapped));
    swapped.Close();

    // Read with the switch off, the version is not 1.
    BinaryContainer plain;
    EXPECT_FALSE(plain.LoadFromFile("user://big.bin"));
    EXPECT_TRUE(Popups().empty());

    // A memory buffer flagged byte-swapped reads big-endian fields.
    ExactBuffer big(PlainImage(entries, true));
    big.buffer->byte_swap = 1;
    BinaryContainer from_memory;
    ASSERT_TRUE(from_memory.LoadFromBuffer(big.buffer, 0));
    EXPECT_EQ(entries, Entries(from_memory));
    from_memory.Close();
}

// ---- Round trips ----

TEST_F(BinaryContainerTest, SegmentsReadBackInOrderWithTheirBytes) {
    const std::vector<std::vector<Entry>> sets = {
        {},
        {{"INFO", "abc"}},
        {{"INFO", "abc"}, {"EMPTY", ""}, {"BINARY", kBinary}, {"", "unnamed"}, {"INFO", "second"}},
        {{"GROUND_HEIGHTS", std::string(200000, '\x7f')}},
    };
    for (size_t s = 0; s < sets.size(); s++) {
        for (int compress = 0; compress < 2; compress++) {
            BinaryContainer written;
            AddEntries(&written, sets[s]);
            dr_buffer_t* buffer = written.SaveToBuffer(compress != 0);
            ASSERT_NE(nullptr, buffer);
            ASSERT_TRUE(written.SaveToFile("user://round.bin", compress != 0));

            BinaryContainer from_memory;
            ASSERT_TRUE(from_memory.LoadFromBuffer(buffer, 0)) << s << " " << compress;
            DR_ReleaseBuffer(buffer);  // the container read its own copy
            EXPECT_EQ(sets[s], Entries(from_memory)) << s << " " << compress;

            BinaryContainer from_file;
            ASSERT_TRUE(from_file.LoadFromFile("user://round.bin")) << s << " " << compress;
            EXPECT_EQ(sets[s], Entries(from_file)) << s << " " << compress;
            for (int i = 0; i < from_file.GetSegmentCount(); i++) {
                const BinaryContainerSegment* segment = from_file.GetSegmentAt(i);
                EXPECT_EQ(segment->name.Length() + 1 + segment->data_size, segment->stored_size);
            }
            written.Close();
            from_memory.Close();
            from_file.Close();
        }
    }
    EXPECT_TRUE(Popups().empty());
}

TEST_F(BinaryContainerTest, NewArrayAllocationModeOwnsWhatItReads) {
    // Mismatched allocation and release would be reported by the sanitizer.
    BinaryContainer written;
    written.allocation_mode = BinaryContainer::kAllocateNewArray;
    AddEntries(&written, {{"A", "one"}, {"B", "two"}});
    ASSERT_TRUE(written.SaveToFile("user://n.bin", false));
    BinaryContainer read;
    read.allocation_mode = BinaryContainer::kAllocateNewArray;
    ASSERT_TRUE(read.LoadFromFile("user://n.bin"));
    EXPECT_TRUE(read.GetSegmentAt(1)->owns_data);
    EXPECT_EQ((std::vector<Entry>{{"A", "one"}, {"B", "two"}}), Entries(read));
    g_files["res://data.bin"] = "payload";
    ASSERT_NE(nullptr, read.AddSegmentFromFile("FILE", "res://data.bin"));
    written.Close();
    read.Close();
}

TEST_F(BinaryContainerTest, FileSizeFieldIsCheckedOnlyWhenNotZero) {
    const std::string body = ImageBuilder().Segment({"INFO", "abc"}).End().Bytes();
    const int32_t size = static_cast<int32_t>(ImageBuilder().Header().Bytes().size() + body.size());
    struct Case {
        int32_t recorded;
        bool loads;
        std::string memory_message;
        std::string file_message;
    };
    const std::vector<Case> cases = {
        {0, true, "", ""},
        {size, true, "", ""},
        {size + 1, false, "Buffer size doesn't match the size reported in file. 93 != 94.",
         "File size doesn't match the size reported in file. 93 != 94."},
        {-1, false, "Buffer size doesn't match the size reported in file. 93 != -1.",
         "File size doesn't match the size reported in file. 93 != -1."},
    };
    for (const Case& c : cases) {
        const std::string bytes = ImageBuilder().Header(c.recorded).Raw(body).Bytes();
        std::vector<std::string> memory, file;
        LoadAllWays(bytes, c.loads, &memory, &file);
        EXPECT_EQ(c.memory_message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.memory_message},
                  memory)
            << c.recorded;
        EXPECT_EQ(c.file_message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.file_message}, file)
            << c.recorded;
    }
}

// ---- Damaged images ----

struct DamageCase {
    const char* what;
    std::string bytes;
    std::string message;  // "" for a silent refusal; "@" stands for the file's path
};

std::string Expand(const std::string& message, bool file) {
    std::string text = message;
    const size_t at = text.find('@');
    if (at != std::string::npos) {
        text.replace(at, 1, file ? "Unexpected end of file in 'res://c.bin'." : "Unexpected end of buffer while loading container.");
    }
    return text;
}

TEST_F(BinaryContainerTest, DamagedImagesAreRefusedWithTheirMessage) {
    const std::string good = PlainImage({{"INFO", "abc"}});
    auto with_segment_sizes = [](int32_t stored, int32_t data_size, const std::string& data) {
        return ImageBuilder().Header().Name("SEGMENT").Int(stored).Name("INFO").Int(data_size).Raw(data)
            .Name("SEGMENT_END").End().Bytes();
    };
    const std::vector<DamageCase> cases = {
        {"sixteen bytes", good.substr(0, 16), ""},
        {"another magic", ImageBuilder().Name("DRABEX_CONTAINEX").Raw(good.substr(17)).Bytes(), ""},
        {"no terminator in the magic", std::string(40, 'D'), ""},
        {"version name", ImageBuilder().Name("DRABEX_CONTAINER").Name("VERSIOM").Int(1).Raw(good.substr(29)).Bytes(),
         "Expected block 'VERSION', found 'VERSIOM' instead."},
        {"version 2", ImageBuilder().Name("DRABEX_CONTAINER").Name("VERSION").Int(2).Raw(good.substr(29)).Bytes(), ""},
        {"file size name",
         ImageBuilder().Name("DRABEX_CONTAINER").Name("VERSION").Int(1).Name("FILESIZE").Int(0).Raw(good.substr(43)).Bytes(),
         "Expected block 'FILE_SIZE', found 'FILESIZE' instead."},
        {"unknown block", ImageBuilder().Header().Name("SEGMENTS").Raw(good.substr(51)).Bytes(),
         "Unexpected string 'SEGMENTS' found instead of 'SEGMENT'."},
        {"no end block", ImageBuilder().Header().Segment({"INFO", "abc"}).Raw(std::string(4, '\0')).Bytes(),
         "Unexpected string '' found instead of 'SEGMENT'."},
        {"segment end missing",
         ImageBuilder().Header().Name("SEGMENT").Int(8).Name("INFO").Int(3).Raw("abc").Name("SEGMENT_ED").End().Bytes(),
         "Unexpected string 'SEGMENT_ED' found instead of 'SEGMENT_END'."},
        {"data size one short", with_segment_sizes(8, 2, "abc"),
         "Unexpected string 'cSEGMENT_END' found instead of 'SEGMENT_END'."},
        {"two bytes after the segment", ImageBuilder().Header().Segment({"INFO", "abc"}).Raw("CO").Bytes(), "@"},
        {"data size past the end", with_segment_sizes(8, 100, "abc"), "@"},
        {"data size the largest", with_segment_sizes(8, INT32_MAX, "abc"), "@"},
        {"data size negative", with_segment_sizes(8, -3, "abc"), "@"},
        {"data size minus one", with_segment_sizes(8, -1, "abc"), "@"},
        {"version field cut", good.substr(0, 27), "@"},
        {"file size field cut", good.substr(0, 41), "@"},
        {"stored size cut", good.substr(0, 53), "@"},
        {"data size field cut", good.substr(0, 63), "@"},
        {"data cut", good.substr(0, 66), "@"},
    };
    for (const DamageCase& c : cases) {
        std::vector<std::string> memory, file;
        LoadAllWays(c.bytes, false, &memory, &file);
        const std::vector<std::string> none;
        EXPECT_EQ(c.message.empty() ? none : std::vector<std::string>{Expand(c.message, false)}, memory) << c.what;
        EXPECT_EQ(c.message.empty() ? none : std::vector<std::string>{Expand(c.message, true)}, file) << c.what;
    }
}

TEST_F(BinaryContainerTest, EveryCutOfAnImageIsRefusedInsideItsBytes) {
    const std::string good = PlainImage({{"INFO", "abc"}, {"BINARY", kBinary}, {"EMPTY", ""}});
    // Cutting only the last terminator still reads "CONTAINER_END".
    for (size_t size = 0; size + 1 < good.size(); size++) {
        std::vector<std::string> memory, file;
        LoadAllWays(good.substr(0, size), false, &memory, &file);
        EXPECT_LE(memory.size(), 1u) << size;
        EXPECT_LE(file.size(), 1u) << size;
    }
    const std::string packed = CompressedImage(good);
    for (size_t size = 0; size < packed.size(); size++) {
        std::vector<std::string> memory, file;
        LoadAllWays(packed.substr(0, size), false, &memory, &file);
        EXPECT_TRUE(memory.empty() && file.empty()) << size;
    }
}

TEST_F(BinaryContainerTest, CompressedImagesMustHoldAPlainContainer) {
    const std::string plain = PlainImage({{"INFO", "abc"}});
    std::string flipped = CompressedImage(plain);
    flipped[flipped.size() - 6] ^= 0x55;
    const std::vector<DamageCase> cases = {
        {"compressed compressed", CompressedImage(CompressedImage(plain)), ""},
        {"compressed junk", CompressedImage(std::string(64, 'j')), ""},
        {"damaged stream", flipped, ""},
        {"no block", std::string("DRABEX_COMPRESS", 16) + "Drbc" + std::string(12, '\0'), ""},
        {"compressed damaged container",
         CompressedImage(ImageBuilder().Header().Name("SEGMENT").Int(8).Name("INFO").Int(50).Raw("abc").Bytes()), "@"},
    };
    for (const DamageCase& c : cases) {
        std::vector<std::string> memory, file;
        LoadAllWays(c.bytes, false, &memory, &file);
        const std::vector<std::string> expected =
            c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{Expand(c.message, false)};
        EXPECT_EQ(expected, memory) << c.what;
        // A compressed file is read as a memory image.
        EXPECT_EQ(expected, file) << c.what;
    }
}

TEST_F(BinaryContainerTest, FileNamesFollowTheFileReadersRules) {
    // From a file, line feeds in names are skipped and names stop after 511 characters.
    const std::string feed = ImageBuilder().Name("DRABEX_CONTAINER").Name("VER\nSION").Int(1).Name("FILE_SIZE").Int(0)
                                 .Segment({"IN\nFO", "abc"}).End().Bytes();
    const std::string long_name(600, 'n');
    const std::string too_long = PlainImage({{long_name, "abc"}});
    struct Case {
        const char* what;
        std::string bytes;
        bool from_memory;
        std::string memory_message;
        bool from_file;
        std::string file_message;
        std::string file_name;
    };
    const std::vector<Case> cases = {
        {"line feeds", feed, false, "Expected block 'VERSION', found 'VER\nSION' instead.", true, "", "INFO"},
        {"long name", too_long, true, "", false, "Unexpected end of file in 'res://c.bin'.", ""},
    };
    for (const Case& c : cases) {
        ExactBuffer image(c.bytes);
        BinaryContainer from_memory;
        test_support::ClearMessages();
        EXPECT_EQ(c.from_memory, from_memory.LoadFromBuffer(image.buffer, 0)) << c.what;
        EXPECT_EQ(c.memory_message, Popups().empty() ? "" : Popups()[0]) << c.what;
        from_memory.Close();

        g_files["res://c.bin"] = c.bytes;
        BinaryContainer from_file;
        test_support::ClearMessages();
        EXPECT_EQ(c.from_file, from_file.LoadFromFile("res://c.bin")) << c.what;
        EXPECT_EQ(c.file_message, Popups().empty() ? "" : Popups()[0]) << c.what;
        if (c.from_file) {
            ASSERT_EQ(1, from_file.GetSegmentCount()) << c.what;
            EXPECT_STREQ(c.file_name.c_str(), from_file.GetSegmentAt(0)->name.c_str()) << c.what;
        }
        from_file.Close();
    }
}

// ---- Where segment data live ----

TEST_F(BinaryContainerTest, KeepFlagDecidesWhoseBytesTheSegmentsUse) {
    const std::string bytes = PlainImage({{"INFO", "abc"}, {"MORE", "defg"}});
    {
        ExactBuffer image(bytes);
        BinaryContainer container;
        ASSERT_TRUE(container.LoadFromBuffer(image.buffer, 1));
        EXPECT_EQ(nullptr, container.input_buffer);
        for (int i = 0; i < 2; i++) {
            EXPECT_TRUE(image.Holds(container.GetSegmentAt(i)->data));
            EXPECT_FALSE(container.GetSegmentAt(i)->owns_data);
        }
        container.Close();
    }
    {
        ExactBuffer image(bytes);
        BinaryContainer container;
        ASSERT_TRUE(container.LoadFromBuffer(image.buffer, 0));
        ASSERT_NE(nullptr, container.input_buffer);
        EXPECT_FALSE(image.Holds(container.GetSegmentAt(0)->data));
        memset(image.buffer->data, 0, bytes.size());  // the caller's buffer changes; the copy does not
        EXPECT_EQ((std::vector<Entry>{{"INFO", "abc"}, {"MORE", "defg"}}), Entries(container));
        container.Close();
        EXPECT_EQ(nullptr, container.input_buffer);
    }
    {
        // Fixed storage is referred to, not copied, and stays the caller's.
        std::vector<uint8_t> storage(bytes.begin(), bytes.end());
        dr_buffer_t fixed = {storage.data(), static_cast<int32_t>(storage.size()), static_cast<int32_t>(storage.size()),
                             0, 0, 1};
        BinaryContainer container;
        ASSERT_TRUE(container.LoadFromBuffer(&fixed, 0));
        ASSERT_NE(nullptr, container.input_buffer);
        const uint8_t* data = container.GetSegmentAt(1)->data;
        EXPECT_TRUE(data >= storage.data() && data < storage.data() + storage.size());
        container.Close();
        EXPECT_EQ('D', storage[0]);
    }
}

TEST_F(BinaryContainerTest, ReadingStartsAtTheReadPosition) {
    const std::string bytes = "prefix" + PlainImage({{"INFO", "abc"}});
    ExactBuffer image(bytes);
    image.buffer->read_position = 6;
    BinaryContainer container;
    // FILE_SIZE 0: a non-zero one would be compared with the whole length.
    ASSERT_TRUE(container.LoadFromBuffer(image.buffer, 0));
    EXPECT_EQ((std::vector<Entry>{{"INFO", "abc"}}), Entries(container));
    container.Close();

    for (int32_t position : {-5, static_cast<int32_t>(bytes.size()), INT32_MAX}) {
        image.buffer->read_position = position;
        EXPECT_FALSE(container.LoadFromBuffer(image.buffer, 1)) << position;
    }
    EXPECT_TRUE(Popups().empty());
}

TEST_F(BinaryContainerTest, LoadingAnotherImageReleasesTheFirst) {
    ExactBuffer first(PlainImage({{"FIRST", "1"}}));
    ExactBuffer second(CompressedImage(PlainImage({{"SECOND", "2"}})));
    BinaryContainer container;
    ASSERT_TRUE(container.LoadFromBuffer(first.buffer, 0));
    ASSERT_TRUE(container.LoadFromBuffer(second.buffer, 0));
    EXPECT_EQ((std::vector<Entry>{{"SECOND", "2"}}), Entries(container));
    // Its own image cannot be loaded again.
    EXPECT_FALSE(container.LoadFromBuffer(container.input_buffer, 1));
    EXPECT_EQ(1, container.GetSegmentCount());
    container.Close();
}

TEST_F(BinaryContainerTest, DestroyingWithoutCloseReleasesEverything) {
    ExactBuffer image(PlainImage({{"INFO", "abc"}}));
    BinaryContainer* container = new BinaryContainer();
    ASSERT_TRUE(container->LoadFromBuffer(image.buffer, 0));
    AddEntries(container, {{"OWN", "copied"}});
    delete container;  // the leak checker fails the run if anything stays
}

// ---- Segments ----

TEST_F(BinaryContainerTest, AddSegmentCopiesOrKeepsTheCallersBytes) {
    char bytes[] = "abc";
    BinaryContainer container;
    BinaryContainerSegment* copied = container.AddSegment("COPY", bytes, 3, true);
    BinaryContainerSegment* kept = container.AddSegment("KEEP", bytes, 3, false);
    ASSERT_NE(nullptr, copied);
    ASSERT_NE(nullptr, kept);
    EXPECT_TRUE(copied->owns_data);
    EXPECT_FALSE(kept->owns_data);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(bytes), kept->data);
    EXPECT_EQ(8, copied->stored_size);
    bytes[0] = 'x';
    EXPECT_EQ('a', copied->data[0]);

    struct Refused {
        const void* data;
        int32_t size;
    };
    for (const Refused& r : {Refused{bytes, -1}, Refused{nullptr, 3}, Refused{bytes, INT32_MAX}}) {
        EXPECT_EQ(nullptr, container.AddSegment("BAD", r.data, r.size, false)) << r.size;
    }
    EXPECT_NE(nullptr, container.AddSegment("NONE", nullptr, 0, true));
    EXPECT_EQ(3, container.GetSegmentCount());
    container.Close();
}

TEST_F(BinaryContainerTest, SegmentLookups) {
    BinaryContainer container;
    AddEntries(&container, {{"A", "1"}, {"B", "2"}, {"A", "3"}});
    EXPECT_EQ(container.GetSegmentAt(0), container.FindSegment("A"));
    EXPECT_EQ(container.GetSegmentAt(1), container.FindSegment("B"));
    EXPECT_EQ(nullptr, container.FindSegment("a"));
    EXPECT_EQ(nullptr, container.FindSegment(nullptr));
    for (int index : {-1, 3, INT32_MAX}) EXPECT_EQ(nullptr, container.GetSegmentAt(index)) << index;
    container.Close();
    EXPECT_EQ(0, container.GetSegmentCount());
}

TEST_F(BinaryContainerTest, AddSegmentFromFileOwnsTheFilesBytes) {
    g_files["res://blob.bin"] = kBinary;
    g_files["res://empty.bin"] = "";
    BinaryContainer container;
    EXPECT_EQ(nullptr, container.AddSegmentFromFile("MISSING", "res://missing.bin"));
    EXPECT_EQ(0, container.GetSegmentCount());
    BinaryContainerSegment* blob = container.AddSegmentFromFile("BLOB", "res://blob.bin");
    ASSERT_NE(nullptr, blob);
    EXPECT_TRUE(blob->owns_data);
    EXPECT_EQ(static_cast<int32_t>(4 + 1 + kBinary.size()), blob->stored_size);
    ASSERT_NE(nullptr, container.AddSegmentFromFile("EMPTY", "res://empty.bin"));
    EXPECT_EQ((std::vector<Entry>{{"BLOB", kBinary}, {"EMPTY", ""}}), Entries(container));
    EXPECT_EQ(0, g_open_files);
    container.Close();
}

// ---- Files ----

TEST_F(BinaryContainerTest, SavingWhileAFileIsOpenWritesNothing) {
    g_files["res://open.bin"] = PlainImage({});
    BinaryContainer container;
    AddEntries(&container, {{"INFO", "abc"}});
    container.file = test_support::OpenMemoryFile("res://open.bin", "r");
    for (int compress = 0; compress < 2; compress++) {
        EXPECT_FALSE(container.SaveToFile("user://out.bin", compress != 0));
        EXPECT_EQ(0u, g_files.count("user://out.bin"));
        EXPECT_FALSE(container.LoadFromFile("res://open.bin"));
    }
    container.Close();
    EXPECT_EQ(nullptr, container.file);
}

TEST_F(BinaryContainerTest, MissingFilesAndBuffersLoadNothing) {
    BinaryContainer container;
    EXPECT_FALSE(container.LoadFromFile("res://none.bin"));
    EXPECT_FALSE(container.LoadFromFile(nullptr));
    EXPECT_FALSE(container.LoadFromBuffer(nullptr, 0));
    dr_buffer_t empty = {nullptr, 100, 0, 0, 0, 0};
    EXPECT_FALSE(container.LoadFromBuffer(&empty, 0));
    EXPECT_TRUE(Popups().empty());
}

// ---- BufferAppendString ----

TEST(BufferAppendStringTest, AppendsTextWithItsTerminator) {
    struct Case {
        const char* text;
        int32_t start_capacity;
        std::string expected;
        int32_t expected_capacity;
    };
    const std::vector<Case> cases = {
        {"abc", 64, std::string("xyabc\0", 6), 64},
        {nullptr, 64, std::string("xy\0", 3), 64},
        {"", 2, std::string("xy\0", 3), 6},          // twice the length plus 2
        {"abcdef", 4, std::string("xyabcdef\0", 9), 18},  // twice the length needed
    };
    for (const Case& c : cases) {
        dr_buffer_t* buffer = DR_CreateBuffer(c.start_capacity);
        memcpy(buffer->data, "xy", 2);
        buffer->length = 2;
        const int appended = BufferAppendString(buffer, c.text);
        EXPECT_EQ(static_cast<int>(c.expected.size()) - 2, appended);
        EXPECT_EQ(c.expected, Text(buffer));
        EXPECT_EQ(c.expected_capacity, buffer->capacity);
        DR_ReleaseBuffer(buffer);
    }
}

TEST(BufferAppendStringTest, FixedStorageWithoutRoomIsLeftAlone) {
    uint8_t storage[8] = {'x', 'y', 0, 0, 0, 0, 0, 0x5a};
    dr_buffer_t fixed = {storage, 2, 7, 0, 0, 1};
    EXPECT_EQ(-1, BufferAppendString(&fixed, "abcdef"));
    EXPECT_EQ(2, fixed.length);
    EXPECT_EQ(0x5a, storage[7]);
    EXPECT_EQ(5, BufferAppendString(&fixed, "abcd"));
    EXPECT_EQ(std::string("xyabcd\0", 7), Text(&fixed));
    EXPECT_EQ(-1, BufferAppendString(nullptr, "a"));
}

// ---- The real file system ----

class BinaryContainerFileTest : public fs_test::FileSystemTest {};

TEST_F(BinaryContainerFileTest, FailedWritesAreReported) {
    // Bytes that do not compress, so both forms outgrow the limit.
    std::string noise(16 * 1024, '\0');
    uint32_t state = 12345;
    for (char& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    BinaryContainer container;
    AddEntries(&container, {{"NOISE", noise}});
    for (int compress = 0; compress < 2; compress++) {
        ASSERT_TRUE(container.SaveToFile("user://ok.bin", compress != 0));
        BinaryContainer read;
        ASSERT_TRUE(read.LoadFromFile("user://ok.bin"));
        EXPECT_EQ(Entries(container), Entries(read));
        read.Close();

        fs_test::FileSizeLimit limit(100);
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(container.SaveToFile("user://full.bin", compress != 0)) << compress;
        EXPECT_EQ(1, fs_test::CountMessages("Could not write the container file 'user://full.bin'."));
        test_support::ClearMessages();
    }
    container.Close();
}

// ---- Fuzz seeds ----

TEST_F(BinaryContainerTest, FuzzSeedsReadAsIntended) {
    struct Seed {
        const char* file_name;
        std::string bytes;
        bool readable;
    };
    const std::string two = PlainImage({{"INFO", "abc"}, {"BINARY", kBinary}});
    const std::vector<Seed> seeds = {
        {"empty.bin", PlainImage({}), true},
        {"two_segments.bin", two, true},
        {"compressed.bin", CompressedImage(two), true},
        {"sized.bin", ImageBuilder().Header(57).End().Bytes(), true},
        {"cut.bin", two.substr(0, 70), false},
        {"negative_size.bin",
         ImageBuilder().Header().Name("SEGMENT").Int(8).Name("INFO").Int(-3).Raw("abc").Name("SEGMENT_END").End().Bytes(),
         false},
    };
    const char* directory = getenv("CONTAINER_SEED_DIR");
    for (const Seed& seed : seeds) {
        ExactBuffer image(seed.bytes);
        BinaryContainer container;
        EXPECT_EQ(seed.readable, container.LoadFromBuffer(image.buffer, 0)) << seed.file_name;
        container.Close();
        if (directory) fs_test::WriteNative(std::string(directory) + "/" + seed.file_name, seed.bytes);
    }
}

}  // namespace
